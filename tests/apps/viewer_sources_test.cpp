// The viewer on what is not a plain file in one code page: pipes and FIFOs
// while they are written, compressed files, UTF-16 and guessed encodings,
// binary files, and the smaller things a user meets around them (a deleted
// file on F5, the sideways wheel).
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "compressed_text.h"
#include "kv16/gdi.h"
#include "kv16/screen.h"
#include "sources/encoding_check_testing.h"
#include "sources/text_encoding.h"
#include "viewer_session.h"

namespace {

using viewer_session::ViewerSession;

constexpr UINT kF5 = VK_F1 + 4;

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + " of the log\n";
    return text;
}

class ViewerSources : public ViewerSession {
protected:
    const TextSource& Source() const { return program_->Source(); }
    // Waits for the worker to finish, and lets the file watch show the rest.
    void LetTheSpoolEnd() {
        Source().WaitForEnd();
        Poll();
    }
    // The value of `document.PROP = VALUE` in the exit transcript.
    std::string DocumentValue(const std::string& property) {
        program_->Stop();
        const std::string text = TranscriptText();
        const std::string key = "document." + property + " = ";
        const size_t at = text.rfind(key);
        if (at == std::string::npos) return "(none)";
        const size_t end = text.find('\n', at);
        return text.substr(at + key.size(), end - at - key.size());
    }
    void Write(int fd, const std::string& bytes) {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void Restart() {
        program_->Stop();
        program_.reset();
    }
};

// A pipe written a line at a time is followed as it grows, by a name that
// stands for it (as /dev/stdin does) and as standard input ("-"); once its
// writer closes it the status bar says so and follow mode ends.
TEST_F(ViewerSources, APipeWrittenSlowlyIsFollowedUntilItCloses) {
    for (const bool asStandardInput : {false, true}) {
        SCOPED_TRACE(asStandardInput ? "-" : "/proc/self/fd/N");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const int savedStdin = ::dup(0);
        if (asStandardInput) ::dup2(ends[0], 0);
        ASSERT_NO_FATAL_FAILURE(Start(asStandardInput ? "-" : "/proc/self/fd/" + std::to_string(ends[0])));
        ::dup2(savedStdin, 0);
        ::close(savedStdin);
        ::close(ends[0]);
        EXPECT_NE(Status().find("Following"), std::string::npos) << Status();
        std::string written;
        for (int i = 1; i <= 3; ++i) {
            const std::string line = "line " + std::to_string(i) + "\n";
            ASSERT_NO_FATAL_FAILURE(Write(ends[1], line));
            written += line;
            Source().WaitForBytes(written.size());
            Poll();
            EXPECT_EQ(Number("TotalBytes"), int32_t(written.size())) << Status();
        }
        ::close(ends[1]);
        LetTheSpoolEnd();
        EXPECT_NE(Status().find("the pipe has closed"), std::string::npos) << Status();
        EXPECT_EQ(Status().find("Following"), std::string::npos) << Status();
        EXPECT_EQ(Number("TotalBytes"), int32_t(written.size()));
        EXPECT_EQ(DocumentValue("Source"), "\"pipe\"");
        Restart();
    }
}

// Opening a FIFO whose writer says nothing does not hold the viewer: keys
// are taken while it waits, and what the writer sends later is shown.
TEST_F(ViewerSources, AFifoWithAnIdleWriterLeavesTheViewerResponsive) {
    const std::string fifo = TestTempPath("idle.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(Start(fifo));
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    Type("F");  // follow mode off: the key was taken
    Pump();
    EXPECT_NE(Status().find("Follow mode off"), std::string::npos) << Status();
    ASSERT_NO_FATAL_FAILURE(Write(writer, "late words\n"));
    Source().WaitForBytes(11);
    Poll();
    EXPECT_EQ(Number("TotalBytes"), 11) << Status();
    ::close(writer);
    LetTheSpoolEnd();
    EXPECT_NE(Status().find("the pipe has closed"), std::string::npos) << Status();
    std::filesystem::remove(fifo);
}

// Each format is shown decompressed; one cut off in the middle shows what
// could be decompressed and says where it stopped.
TEST_F(ViewerSources, EachCompressionFormatIsShownAndATruncatedOneSaysWhereItStopped) {
    const std::string text = NumberedLines(3000);
    for (const compressed_text::Format& format : compressed_text::kFormats) {
        SCOPED_TRACE(format.name);
        const std::string packed = format.compress(text);
        ASSERT_NO_FATAL_FAILURE(Start(WriteFile(std::string("log.") + format.name, packed)));
        LetTheSpoolEnd();
        EXPECT_EQ(Number("TotalBytes"), int32_t(text.size())) << Status();
        EXPECT_EQ(Status().find("stopped at"), std::string::npos) << Status();
        EXPECT_EQ(DocumentValue("Source"), "\"" + std::string(format.name) + "\"");
        Restart();

        ASSERT_NO_FATAL_FAILURE(Start(WriteFile(std::string("cut.") + format.name, packed.substr(0, packed.size() / 2))));
        LetTheSpoolEnd();
        EXPECT_NE(Status().find("truncated"), std::string::npos) << Status();
        EXPECT_NE(Status().find("stopped at byte"), std::string::npos) << Status();
        EXPECT_LT(Number("TotalBytes"), int32_t(text.size()));
        Restart();
    }
}

// A decompressed spool is taken as UTF-8 while it grows, and as Windows-1252
// once it is whole and is not all valid UTF-8.
TEST_F(ViewerSources, ADecompressedSpoolInWindows1252IsDrawnSoOnceWhole) {
    const struct {
        std::string text;
        const char* encoding;
        UINT codePage;
    } cases[] = {{"caf\xE9 cr\xE8me\n", "windows-1252", kCodePageAnsi}, {"caf\xC3\xA9\n", "utf-8", CP_UTF8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        ASSERT_NO_FATAL_FAILURE(Start(WriteFile("menu.gz", compressed_text::Gzip(c.text))));
        LetTheSpoolEnd();
        EXPECT_EQ(GetACP(), c.codePage);
        EXPECT_EQ(Number("TotalBytes"), int32_t(c.text.size()));
        EXPECT_EQ(DocumentValue("Encoding"), "\"" + std::string(c.encoding) + "\"");
        Restart();
    }
}

// "Привет, мир" in Windows-1251, and as UTF-8.
const std::string kGreeting1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\n";
const std::string kGreetingUtf8 = "Привет, мир\n";

// --encoding NAME converts what comes from a FIFO, standard input or a
// decompressor, not only plain files; the stream's bytes arrive in two writes.
TEST_F(ViewerSources, AnEncodingNamedConvertsFifosStandardInputAndDecompressedText) {
    ViewOptions options;
    options.transcodeFrom = "windows-1251";
    const std::string half1 = kGreeting1251.substr(0, 4), half2 = kGreeting1251.substr(4);
    for (const char* kind : {"fifo", "standard input", "gzip"}) {
        SCOPED_TRACE(kind);
        const std::string what = kind;
        int writer = -1;
        const std::string fifo = TestTempPath("greeting.fifo");
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            ASSERT_NO_FATAL_FAILURE(Start(fifo, options));
            writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        } else if (what == "standard input") {
            int ends[2];
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            const int savedStdin = ::dup(0);
            ::dup2(ends[0], 0);
            ASSERT_NO_FATAL_FAILURE(Start("-", options));
            ::dup2(savedStdin, 0);
            ::close(savedStdin);
            ::close(ends[0]);
            writer = ends[1];
        } else {
            ASSERT_NO_FATAL_FAILURE(Start(WriteFile("greeting.gz", compressed_text::Gzip(kGreeting1251)), options));
        }
        if (writer >= 0) {
            ASSERT_NO_FATAL_FAILURE(Write(writer, half1));
            Source().WaitForBytes(8);  // four letters of two bytes each
            Poll();
            EXPECT_EQ(Number("TotalBytes"), 8) << Status();
            ASSERT_NO_FATAL_FAILURE(Write(writer, half2));
            ::close(writer);
        }
        LetTheSpoolEnd();
        EXPECT_EQ(Number("TotalBytes"), int32_t(kGreetingUtf8.size())) << Status();
        EXPECT_EQ(GetACP(), CP_UTF8);
        EXPECT_EQ(DocumentValue("Encoding"), "\"windows-1251\"");
        EXPECT_NE(TranscriptText().find(what == "gzip" ? "document.Source = \"gzip\"" : "document.Source = \"pipe\""),
                  std::string::npos);
        Restart();
        std::filesystem::remove(fifo);
    }
}

std::string ConvertedTo(const char* encoding, const std::string& utf8) {
    const iconv_t cd = ::iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t left = utf8.size(), room = out.size();
    char* at = out.data();
    EXPECT_NE(::iconv(cd, &in, &left, &at, &room), size_t(-1));
    ::iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

// The checks of whole files wait while the object lives.
struct HeldEncodingChecks {
    HeldEncodingChecks() { kvfd::sources::HoldEncodingChecks(true); }
    ~HeldEncodingChecks() { Release(); }
    void Release() { kvfd::sources::HoldEncodingChecks(false); }
};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A file too large to check whole before it is shown is shown at once as
// UTF-8, its check held back by the test; the status bar says it is being
// checked only once that has taken half a second. When the check ends the
// file is drawn in what it decided, as the check before the load decides
// (UTF-8 needs no second load; Windows-1252 is the file again in that code
// page, with the top line and the selection kept; another encoding is the
// file converted into a spool, at the same top line).
TEST_F(ViewerSources, ALargeFileIsShownBeforeItsWholeCheckEndsAndKeepsItsView) {
    std::string russian;
    for (int i = 0; i < 40; ++i) russian += "Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему.\n";
    // 17 MiB of ASCII lines: the first byte past ASCII starts a read of the check.
    const std::string ascii = [] {
        std::string line(63, 'x');
        line += '\n';
        std::string all;
        all.reserve(size_t(17) << 20);
        while (all.size() < (size_t(17) << 20)) all += line;
        return all;
    }();
    const int32_t asciiLines = int32_t(ascii.size() / 64);
    const auto atAscii = [](int32_t offset) { return offset; };
    // In the KOI8-R text a byte is a character, two bytes of UTF-8 for a Cyrillic one.
    const int32_t koi8Start = int32_t(ascii.size());
    const auto inUtf8 = [&russian, koi8Start](int32_t offset) {
        int32_t characters = offset - koi8Start, at = 0;
        for (; characters > 0; --characters) at += (static_cast<unsigned char>(russian[size_t(at)]) >= 0x80) ? 2 : 1;
        return koi8Start + at;
    };
    struct Case {
        const char* name;
        std::string tail;
        const char* encoding;
        UINT codePage;
        const char* said;
        int32_t selStart, selLength;  // in the file
        std::function<int32_t(int32_t)> shownAt;  // where an offset of the file is in what is shown
    } cases[] = {
        {"utf8.log", "caf\xC3\xA9\n", "utf-8", CP_UTF8, "utf8.log is UTF-8", 64 * 1003 + 5, 20, atAscii},
        {"latin1.log", "caf\xE9 cr\xE8me\n", "windows-1252", kCodePageAnsi,
         "latin1.log is not all UTF-8: shown as windows-1252", 64 * 1003 + 5, 20, atAscii},
        // Selected backward, from the second Russian line into the first.
        {"koi8.log", ConvertedTo("KOI8-R", russian), "koi8-r", CP_UTF8, "koi8.log is not all UTF-8: shown as koi8-r",
         koi8Start + 140, -100, inUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteFile(c.name, ascii + c.tail);
        {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const auto decidedBeforeTheLoad = kvfd::sources::DetectTextNature(fd);
            ::close(fd);
            ASSERT_TRUE(decidedBeforeTheLoad.has_value());
            EXPECT_EQ(decidedBeforeTheLoad->encoding, c.encoding);
        }
        HeldEncodingChecks held;
        ASSERT_NO_FATAL_FAILURE(Start(file));
        EXPECT_TRUE(Source().DecidingEncoding());
        EXPECT_GT(Number("TotalLines"), asciiLines) << "the whole file is shown before the check ends";
        EXPECT_EQ(GetACP(), CP_UTF8);
        kvhost::Control& control = *program_->Display();
        for (const auto& [name, value] : {std::pair("SelStart", c.selStart), std::pair("SelLength", c.selLength),
                                          std::pair("TopLineNumber", 1000)})
            ASSERT_TRUE(control.Set(name, kvhost::Value(int32_t(value))).Ok()) << name;
        Poll();
        EXPECT_EQ(Status().find("checking"), std::string::npos) << "said before it took long: " << Status();
        Poll();
        EXPECT_NE(Status().find("checking whether all of "), std::string::npos) << Status();
        EXPECT_NE(Status().find(std::string(c.name) + " is UTF-8"), std::string::npos) << Status();
        held.Release();
        LetTheSpoolEnd();
        EXPECT_FALSE(Source().DecidingEncoding());
        // Said when the check ended; a converted spool's own news may follow it.
        const std::vector<std::string> said = StatusTexts();
        EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                                [&c](const std::string& text) { return text.find(c.said) != std::string::npos; }))
            << Status();
        const bool converted = std::string(c.encoding) == "koi8-r";
        if (converted) LetTheSpoolEnd();
        EXPECT_EQ(GetACP(), c.codePage);
        EXPECT_EQ(Number("TopLineNumber"), 1000);
        EXPECT_EQ(Number("SelStart"), c.shownAt(c.selStart));
        EXPECT_EQ(Number("SelLength"), c.shownAt(c.selStart + c.selLength) - c.shownAt(c.selStart));
        if (converted) {
            EXPECT_EQ(Number("TotalBytes"), int32_t(ascii.size() + russian.size())) << "the spool holds the whole file";
        }
        if (std::string(c.encoding) == "utf-8") {
            EXPECT_EQ(Count(TranscriptText(), "event LoadComplete"), 1u) << "a file found to be UTF-8 is not loaded again";
        }
        EXPECT_EQ(DocumentValue("Encoding"), "\"" + std::string(c.encoding) + "\"");
        Restart();
    }
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// How the text's encoding is found and what the control is then given: a
// UTF-8 spool for UTF-16 and encodings the user names, the file itself in
// UTF-8 when all of it is valid UTF-8 (even past its first 64 KB of ASCII),
// else in Windows-1252.
TEST_F(ViewerSources, EncodingsAreFoundOverTheWholeFile) {
    const std::string ascii(100 * 1024, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::string transcodeFrom;
        const char* source;
        const char* encoding;
        size_t shownBytes;  // of the UTF-8 the control shows
        UINT codePage;
    } cases[] = {
        {"utf16le-bom", "\xFF\xFE" + Utf16(u"h\u00e9llo\nw\u00f6rld\n", false), "", "utf-16le", "utf-16le", 14, CP_UTF8},
        {"utf16be-nobom", Utf16(u"plain words\nand more of them\n", true), "", "utf-16be", "utf-16be", 29, CP_UTF8},
        {"late-utf8", ascii + "\n\xC3\xA9t\xC3\xA9\n", "", "file", "utf-8", ascii.size() + 7, CP_UTF8},
        {"latin1", "caf\xE9 cr\xE8me br\xFBl\xE9" "e\nna\xEFve fa\xE7" "ade\n", "", "file", "windows-1252", 31, kCodePageAnsi},
        {"named", "\xCF\xF0\xE8\xE2\xE5\xF2\n", "windows-1251", "file", "windows-1251", 13, CP_UTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewOptions options;
        options.transcodeFrom = c.transcodeFrom;
        ASSERT_NO_FATAL_FAILURE(Start(WriteFile(c.name, c.bytes), options));
        LetTheSpoolEnd();
        EXPECT_EQ(Number("TotalBytes"), int32_t(c.shownBytes)) << Status();
        EXPECT_EQ(GetACP(), c.codePage);
        EXPECT_EQ(DocumentValue("Encoding"), "\"" + std::string(c.encoding) + "\"");
        EXPECT_NE(TranscriptText().find("document.Source = \"" + std::string(c.source) + "\""), std::string::npos);
        Restart();
    }
}

TEST_F(ViewerSources, ABinaryFileIsSaidToLookBinary) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("tool.bin", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) + "text")));
    EXPECT_NE(Status().find("tool.bin looks binary"), std::string::npos) << Status();
}

// The dark pixels of the control's first text row, and the rightmost column
// that holds one (the frame and the scroll bars left out).
struct RowInk {
    std::vector<COLORREF> pixels;
    int rightmost = -1;
};
RowInk FirstRowInk(HWND control) {
    constexpr int kFrame = 4, kScrollBar = 24, kRowHeight = 18;
    RECT r;
    GetWindowRect(control, &r);
    RowInk ink;
    for (int y = r.top + kFrame; y < r.top + kFrame + kRowHeight; ++y)
        for (int x = r.left + kFrame; x < r.right - kScrollBar; ++x) {
            const COLORREF c = ScreenPixel(x, y);
            ink.pixels.push_back(c);
            if (GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80) ink.rightmost = std::max(ink.rightmost, x);
        }
    return ink;
}

// A CJK character the monospace face lacks is drawn from the tests' CJK face,
// not as the box of a character no face has, and takes two cells: the letter
// after it stands a cell further right.
TEST_F(ViewerSources, AGlyphTheFaceLacksComesFromAFallbackFaceInTwoCells) {
    RowInk drawn[2];
    const char* const texts[2] = {"\xE4\xB8\xAD" "x\n", "\xEE\x80\x80" "x\n"};  // U+4E2D, U+E000
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(Start(WriteFile("glyph" + std::to_string(i) + ".txt", texts[i])));
        drawn[i] = FirstRowInk(program_->Display()->Window());
        Restart();
    }
    const auto [cjk, box] = std::pair(drawn[0], drawn[1]);
    EXPECT_NE(cjk.pixels, box.pixels);
    ASSERT_GT(box.rightmost, 0);
    EXPECT_GE(cjk.rightmost - box.rightmost, 5) << "the wide character took one cell";
}

// Colour sequences are hidden by default and E shows them as they are, or
// hides them again; a file without them beeps at E.
TEST_F(ViewerSources, ColourSequencesAreHiddenAndEShowsThem) {
    const std::string coloured = "\x1b[31mred\x1b[0m plain\n";
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("colours.log", coloured)));
    LetTheSpoolEnd();
    EXPECT_EQ(Number("TotalBytes"), 10) << Status();
    EXPECT_NE(Status().find("colour sequences hidden (E shows them)"), std::string::npos) << Status();
    Type("E");
    Pump();
    EXPECT_EQ(Number("TotalBytes"), int32_t(coloured.size()));
    EXPECT_NE(Status().find("colour sequences shown as they are"), std::string::npos) << Status();
    Type("E");
    Pump();
    LetTheSpoolEnd();
    EXPECT_EQ(Number("TotalBytes"), 10);
    Restart();

    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("plain.log", "red plain\n")));
    Type("E");
    Pump();
    EXPECT_NE(Status().find("no colour sequences in this file"), std::string::npos) << Status();
    EXPECT_NE(TranscriptText().find("beep"), std::string::npos);
}

// A name mistyped in Ctrl+O, or one that is no file, leaves the file shown
// and says why in plain words.
TEST_F(ViewerSources, ANameThatCannotBeOpenedLeavesTheFileShown) {
    const std::string shown = WriteFile("shown.log", NumberedLines(30));
    const struct {
        std::string name, reason;
    } cases[] = {{shown + ".typo", "no such file"}, {std::filesystem::path(shown).parent_path().string(), "is a directory"}};
    ASSERT_NO_FATAL_FAILURE(Start(shown));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Press('O', true);
        Type(c.name);
        Press(VK_RETURN);
        Pump();
        EXPECT_NE(Status().find("cannot open '" + c.name + "': " + c.reason), std::string::npos) << Status();
        EXPECT_EQ(Number("TotalLines"), 30);
        EXPECT_EQ(title_, "kvfd - " + std::filesystem::path(shown).filename().string());
    }
}

// F5 on a file deleted while shown keeps it shown: the control still reads
// it through the descriptor it holds.
TEST_F(ViewerSources, ADeletedFileStaysShownOnF5) {
    const std::string file = WriteFile("gone.log", NumberedLines(40));
    ASSERT_NO_FATAL_FAILURE(Start(file));
    std::filesystem::remove(file);
    Press(kF5);
    Press(VK_NEXT);
    Pump();
    EXPECT_NE(Status().find("gone.log was deleted; still showing what it held"), std::string::npos) << Status();
    EXPECT_EQ(Number("TotalLines"), 40);
    EXPECT_GT(Number("TopLineNumber"), 1) << "the page down read the deleted file";
}

// The horizontal wheel (and Shift with the wheel, which the front end turns
// into it) scrolls sideways, right for positive clicks.
TEST_F(ViewerSources, TheSideWheelScrollsSideways) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("wide.txt", std::string(2000, 'w') + "\n")));
    const HWND control = program_->Display()->Window();
    EXPECT_EQ(GetScrollPos(control, SB_HORZ), 0);
    SideWheel(2);
    Pump();
    Pump();  // the scroll messages the wheel posted
    const int16_t right = GetScrollPos(control, SB_HORZ);
    EXPECT_GT(right, 0);
    SideWheel(-1);
    Pump();
    Pump();
    EXPECT_LT(GetScrollPos(control, SB_HORZ), right);
}

}  // namespace
