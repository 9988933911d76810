// Which code page the viewer and render take for a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/encoding.h"
#include "kv16/gdi.h"
#include "test_temp_path.h"

namespace {

constexpr size_t kSample = 64 * 1024;  // what is read of the file's start

TEST(EncodingChoice, DetectLooksAtTheStartOfTheFile) {
    const std::string ascii(kSample - 1, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        UINT detected;
    } cases[] = {
        {"UTF-8 past ASCII", "caf\xC3\xA9\n", CP_UTF8},
        {"Latin-1", "caf\xE9\n", kCodePageAnsi},
        {"ASCII only", "plain\n", kCodePageAnsi},
        {"empty", "", kCodePageAnsi},
        {"UTF-8, then a bad byte", "\xC3\xA9 \xFF", kCodePageAnsi},
        {"a sequence cut off by the end of the file", "ok \xE2\x82", kCodePageAnsi},
        {"a sequence cut off by the end of the sample", ascii + "\xE2\x82\xAC tail", CP_UTF8},
        {"a bad byte past the sample", ascii + "\xC3\xA9" + std::string(kSample, 'b') + "\xFF", CP_UTF8},
        {"the first byte past ASCII past the sample", ascii + "b" + "\xC3\xA9", kCodePageAnsi},
    };
    const std::string path = TestTempPath("encoding.txt");
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(CodePageFor(Encoding::Detect, path), c.detected) << c.what;
        EXPECT_EQ(CodePageFor(Encoding::Latin1, path), kCodePageAnsi) << c.what;
        EXPECT_EQ(CodePageFor(Encoding::Utf8, path), CP_UTF8) << c.what;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(CodePageFor(Encoding::Detect, path), kCodePageAnsi) << "a file that cannot be read";
}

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
        if (!c.ok) continue;
        EXPECT_EQ(e, c.encoding) << c.word;
        Encoding again = Encoding::Detect;
        EXPECT_TRUE(ParseEncoding(EncodingName(e), &again));
        EXPECT_EQ(again, e);
    }
}

}  // namespace
