// Telling a file's encoding (over the whole file for UTF-8), and turning
// the others into UTF-8 spools.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "sources/text_encoding.h"
#include "sources/transcoder.h"
#include "sources/utf8_check.h"
#include "sources/utf8_converter.h"
#include "sparse_file.h"
#include "test_temp_path.h"

namespace {

using namespace kvfd::sources;

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, IsDecidedAlikeWholeAndByteByByteAfterAnAsciiStretch) {
    const Utf8Case& c = GetParam();
    // Behind 300 bytes of ASCII, so that the vector skip leads into it.
    const std::string bytes = std::string(300, 'a') + c.bytes + "tail";
    Utf8Check whole;
    whole.Feed(bytes.data(), bytes.size());
    EXPECT_EQ(whole.Finish(), c.valid);
    Utf8Check pieces;
    for (char b : bytes) pieces.Feed(&b, 1);
    EXPECT_EQ(pieces.Finish(), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Validity,
    ::testing::Values(Utf8Case{"ascii", "plain", true}, Utf8Case{"twoBytes", "\xC3\xA9", true},
                      Utf8Case{"threeBytes", "\xE2\x82\xAC", true}, Utf8Case{"fourBytes", "\xF0\x9F\x98\x80", true},
                      Utf8Case{"largest", "\xF4\x8F\xBF\xBF", true}, Utf8Case{"overlongTwo", "\xC0\x80", false},
                      Utf8Case{"overlongThree", "\xE0\x80\x80", false}, Utf8Case{"surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"pastLargest", "\xF4\x90\x80\x80", false}, Utf8Case{"f5", "\xF5\x80\x80\x80", false},
                      Utf8Case{"loneContinuation", "\x80", false}, Utf8Case{"cutShort", "\xE2\x82", false},
                      Utf8Case{"latin1", "caf\xE9 au lait", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Validity, EndingInsideASequenceIsInvalid) {
    Utf8Check check;
    EXPECT_TRUE(check.Feed("ok \xE2\x82", 5));
    EXPECT_FALSE(check.Finish());
}

TEST(FirstNonAscii, FindsTheFirstHighByteAnywhere) {
    for (size_t at : {0, 1, 63, 64, 255, 256, 257, 1000, 4095}) {
        std::string bytes(4096, 'x');
        bytes[at] = '\xC3';
        bytes[4095] = '\xC3';
        EXPECT_EQ(FirstNonAscii(bytes.data(), bytes.size()), at);
    }
    const std::string ascii(1000, 'y');
    EXPECT_EQ(FirstNonAscii(ascii.data(), ascii.size()), ascii.size());
}

// Files of 200 MB are checked in parts on several threads: a sequence
// across a part's edge, and errors in any part or at the end, decide alike.
TEST(Utf8File, IsDecidedAcrossThePartsOfALargeFile) {
    const uint64_t edge = uint64_t(64) << 20, size = 200u << 20;
    struct Case {
        const char* name;
        uint64_t at;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"sequenceAcrossAnEdge", edge - 2, "\xF0\x9F\x98\x80", true},
        {"sequenceEndingAtAnEdge", edge - 3, "\xE2\x82\xAC", true},
        {"invalidInTheThirdPart", 2 * edge + 12345, "\xFF", false},
        {"fourContinuationsAtAnEdge", edge - 1, "\xC3\x80\x80\x80\x80", false},
        {"cutAtTheEnd", size - 2, "\xE2\x82", false},
    };
    for (const Case& c : cases) {
        SparseFile file(c.name, size);
        file.Write(c.at, c.bytes);
        file.Write(100, "caf\xC3\xA9");
        const auto verdict = IsUtf8File(file.Fd(), file.Size());
        ASSERT_TRUE(verdict.has_value()) << c.name;
        EXPECT_EQ(verdict->valid, c.valid) << c.name;
        if (verdict->valid) {
            EXPECT_TRUE(verdict->sawNonAscii) << c.name;
        } else {
            EXPECT_LE(verdict->invalidNear, c.at + c.bytes.size()) << c.name;
            EXPECT_GE(verdict->invalidNear + (1u << 20), c.at) << c.name;
        }
    }
}

// The holes of a sparse file read as NULs and are not read: a file of a
// terabyte is decided from its data alone, and a sequence cut by a hole (or
// one begun by continuation bytes after it) is still invalid.
TEST(Utf8File, IsDecidedOverTheDataOfASparseTerabyte) {
    const uint64_t size = uint64_t(1) << 40, page = 4096;
    struct Case {
        const char* name;
        uint64_t at;
        std::string bytes;
        std::string afterTheNextPage;  // written a page past the bytes' end
        bool valid;
    } cases[] = {
        {"validBetweenHoles", 300 * page, "na\xC3\xAFve \xE2\x82\xAC\n", "", true},
        {"leadByteBeforeAHole", 301 * page - 1, "\xC3", "\xA9 the rest of it", false},
        {"continuationAfterAHole", (uint64_t(1) << 39) + 7 * page, "\x80 x", "", false},
        {"cutByTheHoleAtTheEnd", size - (uint64_t(5) << 30), "ok \xF0\x9F", "", false},
    };
    for (const Case& c : cases) {
        SparseFile file(c.name, size);
        file.Write(100, "caf\xC3\xA9\n");
        file.Write(c.at, c.bytes);
        if (!c.afterTheNextPage.empty()) file.Write(c.at + c.bytes.size() + page, c.afterTheNextPage);
        const auto verdict = IsUtf8File(file.Fd(), file.Size());
        ASSERT_TRUE(verdict.has_value()) << c.name;
        EXPECT_EQ(verdict->valid, c.valid) << c.name;
        if (!verdict->valid) {
            EXPECT_LE(verdict->invalidNear, c.at + c.bytes.size()) << c.name;
            EXPECT_GE(verdict->invalidNear + (1u << 20), c.at) << c.name;
        }
    }
}

std::string Convert(const std::string& text, const char* to, const char* from = "UTF-8") {
    const iconv_t cd = ::iconv_open(to, from);
    EXPECT_NE(cd, iconv_t(-1));
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t left = text.size(), room = out.size();
    char* at = out.data();
    EXPECT_NE(::iconv(cd, &in, &left, &at, &room), size_t(-1));
    ::iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

// A file of the test's, open for reading while the object lives.
class TextFile {
public:
    explicit TextFile(const std::string& bytes) : path_(WriteTestTempFile("text", bytes)) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~TextFile() {
        ::close(fd_);
        std::remove(path_.c_str());
    }
    int Fd() const { return fd_; }

private:
    std::string path_;
    int fd_;
};

TextNature NatureOf(const std::string& bytes) {
    TextFile file(bytes);
    const auto nature = DetectTextNature(file.Fd());
    EXPECT_TRUE(nature.has_value());
    return nature.value_or(TextNature{});
}

const std::string kFrench =
    "Le coeur a ses raisons que la raison ne connaît point. Où êtes-vous allé cet été, à la mer ou à la "
    "montagne ? Déjà l'hiver arrive ; les élèves préfèrent les fêtes de Noël, le pâté et la crème brûlée.\n";
const std::string kRussian =
    "Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему. "
    "Всё смешалось в доме Облонских. Жена узнала, что муж был в связи с бывшею в их доме француженкою-"
    "гувернанткой, и объявила мужу, что не может жить с ним в одном доме.\n";

TEST(TextNature, UTF8IsDecidedOverTheWholeFileNotItsHead) {
    const std::string ascii(100 * 1024, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
    } cases[] = {
        {"ascii", ascii + "\n", "utf-8"},
        {"utf8Late", ascii + "\n" + kFrench, "utf-8"},
        {"latin1Late", ascii + "\n" + Convert(kFrench, "WINDOWS-1252"), "windows-1252"},
        {"utf8ThenLatin1", kFrench + ascii + "caf\xE9\n", "windows-1252"},
    };
    for (const Case& c : cases) {
        const TextNature nature = NatureOf(c.bytes);
        EXPECT_EQ(nature.encoding, c.encoding) << c.name;
        EXPECT_FALSE(nature.transcode) << c.name;
        EXPECT_FALSE(nature.looksBinary) << c.name;
    }
}

TEST(TextNature, ALatin1FileIsDrawnAsWindows1252) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += kFrench;
    const TextNature nature = NatureOf(Convert(text, "ISO-8859-1"));
    EXPECT_EQ(nature.encoding, "windows-1252");
    EXPECT_FALSE(nature.transcode);
}

TEST(TextNature, ABinaryFileLooksBinary) {
    std::string elf("\x7f" "ELF\x02\x01\x01", 7);
    elf += std::string(50, '\0') + "\x01\x02\x03 text among code";
    EXPECT_TRUE(NatureOf(elf).looksBinary);
    const std::string controls = "\x01\x02\x03\x04\x05\x06\x07\x0e\x0f\x10 ab";
    EXPECT_TRUE(LooksBinary(controls.data(), controls.size())) << "controls, no NUL";
    const std::string text = "tab\there\r\n\x1b[1mbold\x1b[0m\f";
    EXPECT_FALSE(LooksBinary(text.data(), text.size())) << "tabs, line ends, colour sequences, form feeds";
}

// The spool a transcoder makes of `bytes` as `encoding` from `skip` on.
std::string Transcoded(const std::string& bytes, const std::string& encoding, uint64_t skip, SpoolStatus* status) {
    TextFile file(bytes);
    std::string error;
    auto spool = Spool::Create(&error);
    EXPECT_NE(spool, nullptr) << error;
    {
        Transcoder job(file.Fd(), encoding, skip, spool->Fd(), DiskMargin{0, 0.0});
        job.Wait();
        *status = job.Status();
    }
    std::ifstream in(spool->Name(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(TextNature, UTF16WithAndWithoutAByteOrderMarkIsShownAsUTF8) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + " — naïve 😀\n";  // > 256 KB as UTF-16
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        size_t bom;
    } cases[] = {
        {"leBom", "\xFF\xFE" + Convert(text, "UTF-16LE"), "utf-16le", 2},
        {"beBom", "\xFE\xFF" + Convert(text, "UTF-16BE"), "utf-16be", 2},
        {"le", Convert(text, "UTF-16LE"), "utf-16le", 0},
        {"be", Convert(text, "UTF-16BE"), "utf-16be", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextNature nature = NatureOf(c.bytes);
        EXPECT_EQ(nature.encoding, c.encoding);
        EXPECT_EQ(nature.bomBytes, c.bom);
        EXPECT_TRUE(nature.transcode);
        SpoolStatus status;
        EXPECT_EQ(Transcoded(c.bytes, nature.encoding, nature.bomBytes, &status), text);
        EXPECT_EQ(status.state, SpoolState::Complete);
        EXPECT_EQ(status.message, "converted from " + c.encoding);
    }
}

TEST(TextNature, AnotherEncodingIsGuessedAndTranscoded) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += kRussian;
    const std::string koi8 = Convert(text, "KOI8-R");
    const TextNature nature = NatureOf(koi8);
    EXPECT_EQ(nature.encoding, "koi8-r");
    EXPECT_TRUE(nature.transcode);
    SpoolStatus status;
    EXPECT_EQ(Transcoded(koi8, nature.encoding, 0, &status), text);
}

TEST(Transcoder, BadSequencesBecomeReplacementCharactersAndNamesAreChecked) {
    SpoolStatus status;
    // Shift_JIS: a lead byte with no trail byte, then one cut by the file's end.
    EXPECT_EQ(Transcoded("ok\x81\x20" "end\x82", "shift_jis", 0, &status), "ok\xEF\xBF\xBD end\xEF\xBF\xBD");
    EXPECT_EQ(status.state, SpoolState::Complete);
    EXPECT_TRUE(Transcoder::Known("koi8-r"));
    EXPECT_TRUE(Transcoder::Known("UTF-16LE"));
    EXPECT_FALSE(Transcoder::Known("no-such-encoding"));
    Transcoded("x", "no-such-encoding", 0, &status);
    EXPECT_EQ(status.state, SpoolState::Failed);
    EXPECT_EQ(status.message, "cannot read the text as no-such-encoding");
}

TEST(Transcoder, ASequenceCutByAReadIsCarriedOver) {
    // Two-byte Shift_JIS characters after one ASCII byte: every read of
    // 256 KB ends inside one.
    std::string text = "a";
    while (text.size() < 600 * 1024) text += "日本語のテキスト";
    text += "\n";
    SpoolStatus status;
    EXPECT_EQ(Transcoded(Convert(text, "SHIFT_JIS"), "shift_jis", 0, &status), text);
}

// A transcoder tells where offsets of the file fall in its spool: a mark
// inside a character (or the byte-order mark) falls where that character's
// UTF-8 starts, one past the end at the spool's end.
TEST(Transcoder, TellsWhereMarksOfTheFileFallInTheSpool) {
    const std::string text = "ab日本\nЖ😀z\n";
    const std::string file = "\xFF\xFE" + Convert(text, "UTF-16LE");
    // After the byte-order mark, UTF-16LE units at 2, 4, ...: a b 日 本 \n Ж, 😀's two
    // surrogates at 14 and 16, z \n.
    const std::vector<uint64_t> marks = {0, 1, 2, 4, 5, 7, 12, 15, 16, 18, file.size(), file.size() + 9};
    // UTF-8 offsets: a 0, b 1, 日 2, 本 5, \n 8, Ж 9, 😀 11, z 15, \n 16, the end 17.
    const std::vector<uint64_t> expected = {0, 0, 0, 1, 1, 2, 9, 11, 11, 15, text.size(), text.size()};
    TextFile input(file);
    std::string error;
    auto spool = Spool::Create(&error);
    ASSERT_NE(spool, nullptr) << error;
    Transcoder job(input.Fd(), "utf-16le", 2, spool->Fd(), DiskMargin{0, 0.0}, nullptr, marks);
    job.Wait();
    EXPECT_EQ(job.Status().state, SpoolState::Complete);
    EXPECT_EQ(job.MarksPassed(), expected);
}

// What a converter makes of `bytes` fed in pieces of `piece` bytes.
std::string ConvertedInPieces(const std::string& bytes, const std::string& encoding, size_t piece) {
    Utf8Converter converter(encoding);
    EXPECT_EQ(converter.Problem(), "");
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += piece)
        converter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), &out);
    converter.End(&out);
    return out;
}

// A pipe's bytes come in pieces of any size: a sequence cut by a piece's end
// waits for the next, a stateful encoding keeps its state across pieces, and
// what the input ends inside of becomes U+FFFD.
TEST(Utf8Converter, GivesInPiecesOfAnySizeWhatTheWholeGives) {
    const std::string text = "Mixed: 日本語, Ελληνικά, naïve 😀, done.\n";
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"SHIFT_JIS", Convert("日本語のテキスト\n", "SHIFT_JIS"), "日本語のテキスト\n"},
        {"UTF-16LE", Convert(text, "UTF-16LE"), text},
        {"utf-16be", Convert(text, "UTF-16BE"), text},
        {"ISO-2022-JP", Convert("ab日本語cd\n日本\n", "ISO-2022-JP"), "ab日本語cd\n日本\n"},
        {"windows-1251", Convert(kRussian, "WINDOWS-1251"), kRussian},
        {"SHIFT_JIS", "ok\x81\x20" "end\x82", "ok\xEF\xBF\xBD end\xEF\xBF\xBD"},
        {"UTF-16LE", std::string("a\0b", 3), std::string("a\xEF\xBF\xBD")},
    };
    for (const Case& c : cases) {
        for (const size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.encoding) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(ConvertedInPieces(c.bytes, c.encoding, piece), c.expected);
        }
    }
}

TEST(Utf8Converter, AnEncodingIconvDoesNotKnowIsAProblemAndGivesNothing) {
    Utf8Converter converter("no-such-encoding");
    EXPECT_EQ(converter.Problem(), "cannot read the text as no-such-encoding");
    std::string out;
    converter.Feed("text", 4, &out);
    converter.End(&out);
    EXPECT_EQ(out, "");
}

}  // namespace
