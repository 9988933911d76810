// Which code page the viewer and render take for a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "common/encoding.h"
#include "kv16/gdi.h"
#include "test_temp_path.h"

namespace {

constexpr size_t kSample = 64 * 1024;  // what was once read of the file's start

// All of the file decides, not its start: a file that turns to UTF-8 or
// holds a bad byte past its first 64 KB is taken as a whole.
TEST(EncodingChoice, DetectLooksAtTheWholeFile) {
    // One byte short of the sample, so that a three-byte sequence put after it has its first byte
    // inside the 64 KB and the other two beyond.
    const std::string ascii(kSample - 1, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        // Pure ASCII and an empty file count as ANSI: UTF-8 is detected when at least one byte is
        // past ASCII and the whole file is valid.
        UINT detected;
    } cases[] = {
        {"UTF-8 past ASCII", "caf\xC3\xA9\n", CP_UTF8},
        {"Latin-1", "caf\xE9\n", kCodePageAnsi},
        {"ASCII only", "plain\n", kCodePageAnsi},
        {"empty", "", kCodePageAnsi},
        {"UTF-8, then a bad byte", "\xC3\xA9 \xFF", kCodePageAnsi},
        {"a sequence cut off by the end of the file", "ok \xE2\x82", kCodePageAnsi},
        {"a sequence cut off by the end of the sample", ascii + "\xE2\x82\xAC tail", CP_UTF8},
        {"a bad byte past the sample", ascii + "\xC3\xA9" + std::string(kSample, 'b') + "\xFF", kCodePageAnsi},
        {"the first byte past ASCII past the sample", ascii + "b" + "\xC3\xA9", CP_UTF8},
        {"ASCII past the sample", ascii + std::string(kSample, 'c') + "\n", kCodePageAnsi},
    };
    const std::string path = TestTempPath("encoding.txt");
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before CodePageFor reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(CodePageFor(Encoding::Detect, path), c.detected) << c.what;
        // A named encoding wins over the contents, even where the bytes are not valid in it.
        EXPECT_EQ(CodePageFor(Encoding::Latin1, path), kCodePageAnsi) << c.what;
        EXPECT_EQ(CodePageFor(Encoding::Utf8, path), CP_UTF8) << c.what;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(CodePageFor(Encoding::Detect, path), kCodePageAnsi) << "a file that cannot be read";
}

// `kvfd render --encoding auto` of a file whose first byte past ASCII comes
// after 64 KB draws it as UTF-8 does, not as Windows ANSI.
TEST(EncodingChoice, RenderDrawsAFileThatTurnsToUtf8LateAsUtf8) {
    std::string text;
    // 1000 lines of 81 bytes make 81000, past the 65536 of the sample; the assertion below keeps
    // it so if the numbers change.
    for (int line = 0; line < 1000; ++line) text += std::string(80, 'a') + "\n";
    ASSERT_GT(text.size(), kSample);
    text += "caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC\n";
    const std::string file = TestTempPath("late-utf8.txt");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::string pictures[3];
    const char* const encodings[3] = {"auto", "utf-8", "latin1"};
    for (int i = 0; i < 3; ++i) {
        const std::string png = TestTempPath(std::string("late-") + encodings[i] + ".png");
        const CommandResult r = RunCommand(ShellQuote(std::string(KVFD_BIN_DIR) + "/kvfd") + " render " +
                                           ShellQuote(file) + " --encoding " + encodings[i] +
                                           " --set TopLineNumber=1001 --out " + ShellQuote(png) + " 2>&1");
        // The command sends standard error to its output, so a failure prints the program's own
        // message.
        ASSERT_EQ(r.status, 0) << r.out;
        pictures[i] = ReadFile(png);
        std::filesystem::remove(png);
    }
    std::filesystem::remove(file);
    // ReadFile gives an empty string for a file it cannot open, and two missing pictures would
    // pass as equal.
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_EQ(pictures[0], pictures[1]) << "auto drew the late UTF-8 otherwise than utf-8";
    // Guards the comparison above: if the line were out of view, auto and utf-8 would agree
    // whatever auto had chosen.
    EXPECT_NE(pictures[0], pictures[2]) << "the late UTF-8 drew as Windows ANSI does";
}

// Several words may stand for one encoding, so the name given back need not be the word parsed; it
// must parse to the same encoding again.
TEST(EncodingChoice, OptionWords) {
    struct Case {
        const char* word;
        bool ok;
        Encoding encoding;
    } cases[] = {
        {"utf-8", true, Encoding::Utf8},  {"utf8", true, Encoding::Utf8},       {"UTF-8", true, Encoding::Utf8},
        {"latin1", true, Encoding::Latin1}, {"cp1252", true, Encoding::Latin1}, {"auto", true, Encoding::Detect},
        {"utf-16", false, Encoding::Detect}, {"", false, Encoding::Detect},
    };
    for (const Case& c : cases) {
        Encoding e = Encoding::Detect;
        ASSERT_EQ(ParseEncoding(c.word, &e), c.ok) << c.word;
        // A refused word has no encoding to compare, so the table's Detect in those rows is a
        // filler.
        if (!c.ok) continue;
        EXPECT_EQ(e, c.encoding) << c.word;
        Encoding again = Encoding::Detect;
        EXPECT_TRUE(ParseEncoding(EncodingName(e), &again));
        EXPECT_EQ(again, e);
    }
}

}  // namespace
