/*
 * Runs the same hand-picked searches through ScanForward and ScanForwardReference, one test
 * instance per implementation. The fixture's Scan builds the request, calls the chosen function on
 * a MemoryScanSource and folds the result into one number, which the tests compare with a known
 * offset; several then read the source's log to see which chunks were asked for. ShortLines,
 * RandomAb and WithAt build files whose offsets are worked out for chunks of 65534 bytes, so
 * another kSearchChunkSize would need other numbers.
 */
#include "search/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memory_scan_source.h"
#include "search/casefold.h"
#include "search/scan_reference.h"

namespace {

using ScanFunction = ScanResult (*)(const ScanRequest&, ScanSource&, BYTE*);
struct Implementation {
    const char* name;
    ScanFunction scan;
};

// Real offsets are not negative, so one LONG can carry all three outcomes.
constexpr LONG kNone = -1, kReadFailed = -2;

// Both scans must keep every rule, so each case runs against both.
class ScanTest : public testing::TestWithParam<Implementation> {
protected:
    // The match offset, kNone, or kReadFailed.
    LONG Scan(MemoryScanSource& source, std::string_view pattern, bool caseSensitive, LONG start,
              LONG findLimit = 0) {
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. Past 65535
        // the cast to WORD would wrap: 65536 would become a length of 0.
        EXPECT_LE(pattern.size(), 65535u) << "a pattern length is a 16-bit count";
        ScanRequest request{reinterpret_cast<const BYTE*>(pattern.data()), WORD(pattern.size()),
                            caseSensitive, start, source.TotalBytes(), findLimit};
        ScanResult result = GetParam().scan(request, source, buffer_.data());
        EXPECT_FALSE(source.LookedUpPastEnd()) << "asked for the line of an offset past the end";
        // Were both set, the line below would report the hit and hide the failure.
        EXPECT_FALSE(result.found && result.readFailed);
        return result.found ? result.offset : result.readFailed ? kReadFailed : kNone;
    }

    // Exactly one chunk, so that any access outside it trips the sanitizer.
    std::vector<BYTE> buffer_ = std::vector<BYTE>(size_t(kSearchChunkSize));
};

struct SmallCase {
    const char* label;
    std::string content;
    std::string pattern;
    bool caseSensitive;
    LONG start;
    // The last offset at which a match may start, though the match may run past it; 0 or less
    // means no limit.
    LONG findLimit;
    LONG expected;
};

TEST_P(ScanTest, SmallFiles) {
    // A negative start is looked up as the last line: in "abc\nabc" that line starts at 4, so the
    // hit at 0 is passed over and 4 is expected.
    const SmallCase cases[] = {
        {"folded WORLD", "Hello world", "WORLD", false, 0, 0, 6},
        {"exact WORLD", "Hello world", "WORLD", true, 0, 0, kNone},
        {"exact world", "Hello world", "world", true, 0, 0, 6},
        {"a-diaeresis folds to capital", "x\xC4", "\xE4", false, 0, 0, 1},
        {"a-diaeresis matches itself", "x\xE4", "\xE4", false, 0, 0, 1},
        {"a-diaeresis exact", "x\xC4", "\xE4", true, 0, 0, kNone},
        {"sharp s only itself", "\xFF\xDF", "\xDF", false, 0, 0, 1},
        {"y-diaeresis only itself", "\xDF\xFF", "\xFF", false, 0, 0, 1},
        {"c-cedilla only itself", "\xC7\xE7", "\xE7", false, 0, 0, 1},
        {"e-acute folds", "\xC9", "\xE9", false, 0, 0, 0},
        {"e-grave only itself", "\xC8\xE8", "\xE8", false, 0, 0, 1},
        {"folding only letters", "[{", "{", false, 0, 0, 1},
        {"aaaa from 0", "aaaa", "aa", false, 0, 0, 0},
        {"aaaa from 1", "aaaa", "aa", false, 1, 0, 1},
        {"aaaa from 2", "aaaa", "aa", false, 2, 0, 2},
        {"aaaa from 3", "aaaa", "aa", false, 3, 0, kNone},
        {"cut by the end of the file", "xxab", "abc", false, 0, 0, kNone},
        {"one byte at the end", "abc", "c", true, 0, 0, 2},
        {"across a line feed", "ab\nab", "b\na", true, 0, 0, 1},
        {"later candidate after a failed one", "abab\nabc", "abc", true, 0, 0, 5},
        {"start at the match", "abc", "c", true, 2, 0, 2},
        {"start at the end", "abc", "c", true, 3, 0, kNone},
        {"start beyond the end", "abc", "c", true, 4, 0, kNone},
        {"empty file", "", "a", false, 0, 0, kNone},
        {"negative start gets the last line", "abc\nabc", "abc", true, -5, 0, 4},
        {"negative start in a one-line file", "abc", "abc", true, -1, 0, 0},
        {"match at the limit", "ab\nab\nab\n", "ab", true, 1, 3, 3},
        {"match after the limit", "ab\nab\nab\n", "b\n", true, 2, 3, kNone},
        {"match at the limit runs past it", "xx\nabc", "abc", true, 0, 3, 3},
        {"limit before the start", "ab\nab\nab\n", "ab", true, 5, 3, kNone},
        {"no limit", "ab\nab\nab\n", "ab", true, 5, 0, 6},
        {"negative limit is none", "ab\nab", "ab", true, 1, -1, 3},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryScanSource source(c.content);
        EXPECT_EQ(Scan(source, c.pattern, c.caseSensitive, c.start, c.findLimit), c.expected);
    }
}

// Lines of 1000 bytes, so that chunk edges fall inside lines that fit a chunk.
std::string ShortLines(size_t totalBytes) {
    std::string content;
    while (content.size() < totalBytes) content += std::string(999, 'x') + '\n';
    // The cut may fall inside a line: 65534 bytes end with 534 bytes of an unfinished one, 70000
    // with a line feed.
    content.resize(totalBytes);
    return content;
}

// Overwrites in place, so the size and the line starts stay as they were, provided the text fits
// before the end and covers no line feed; past the end, replace would lengthen the string.
std::string WithAt(std::string content, size_t offset, std::string_view text) {
    content.replace(offset, text.size(), text);
    return content;
}

TEST_P(ScanTest, MatchAcrossAChunkEdgeIsFoundAtItsTrueOffset) {
    MemoryScanSource source(WithAt(ShortLines(70000), 65531, "NEEDLE"));
    EXPECT_EQ(Scan(source, "needle", false, 0), 65531);
    // The second chunk starts at the line that holds the candidate.
    EXPECT_EQ(source.ReadBases(), (std::vector<LONG>{0, 65000}));
}

TEST_P(ScanTest, NextChunkStartsAtTheLineOfTheChunkEnd) {
    MemoryScanSource source(WithAt(ShortLines(140000), 100500, "NEEDLE"));
    // Start 10 lies in the line at 0, which is where the first read begins. The chunk ends at
    // 65534, inside the line at 65000, so the second read takes up 534 bytes again.
    EXPECT_EQ(Scan(source, "NEEDLE", true, 10), 100500);
    EXPECT_EQ(source.ReadBases(), (std::vector<LONG>{0, 65000}));
}

TEST_P(ScanTest, CandidateCutByTheEndOfAFullChunkFile) {
    std::string content = WithAt(ShortLines(65534), 65531, "END");
    MemoryScanSource source(content);
    EXPECT_EQ(Scan(source, "END", true, 0), 65531);
    // The X would be byte 65534, one past the last, so the candidate can't be completed.
    EXPECT_EQ(Scan(source, "ENDX", true, 0), kNone);
}

TEST_P(ScanTest, FindLimitAcrossChunks) {
    std::string content = ShortLines(140000);
    {
        MemoryScanSource source(WithAt(content, 66000, "NEEDLE"));
        EXPECT_EQ(Scan(source, "NEEDLE", true, 0, 66000), 66000);
    }
    {
        // Limit and needle lie in the same chunk, so having the needle in the buffer must not be
        // enough; the search without a limit shows that it is there.
        MemoryScanSource source(WithAt(content, 67000, "NEEDLE"));
        EXPECT_EQ(Scan(source, "NEEDLE", true, 0, 66000), kNone);
        EXPECT_EQ(Scan(source, "NEEDLE", true, 0, 0), 67000);
    }
}

// A failed read ends the search undecided, whether it read a chunk or the
// rest of a candidate longer than one.
TEST_P(ScanTest, ReadErrorEndsTheSearchUndecided) {
    // The needle lies in the second chunk, at 100500, so either read fails before it can be found.
    for (LONG failing : {1, 2}) {
        SCOPED_TRACE(failing);
        MemoryScanSource source(WithAt(ShortLines(140000), 100500, "NEEDLE"));
        source.FailRead(failing);
        EXPECT_EQ(Scan(source, "NEEDLE", true, 0), kReadFailed);
    }
    const std::string line(200000, 'a');
    MemoryScanSource source(line);
    // A chunk read from 0 ends at 65534, but the candidate at 1000 runs to 66000, so a second read
    // has to fetch its rest.
    source.FailRead(2);
    EXPECT_EQ(Scan(source, std::string(65000, 'a'), true, 1000), kReadFailed) << "the candidate outgrows its chunk";
}

// A line longer than a chunk: chunks from its start would never progress.
struct LongLineCase {
    const char* label;
    size_t needleAt;  // npos: none
    LONG start;
    LONG expected;
};

TEST_P(ScanTest, LinesLongerThanAChunkAreScannedOnce) {
    const LongLineCase cases[] = {
        {"inside the first chunk", 1000, 0, 1000},
        {"across the first chunk edge", 65531, 0, 65531},
        {"in the third chunk", 150000, 0, 150000},
        {"across the second chunk edge", 131065, 0, 131065},
        {"absent", std::string::npos, 0, kNone},
        {"before a deep start", 99990, 100000, kNone},
        {"after a deep start", 150000, 100000, 150000},
        {"at a deep start", 100000, 100000, 100000},
    };
    for (const LongLineCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string content(200000, 'x');
        content += "\nshort\n";
        if (c.needleAt != std::string::npos) content = WithAt(content, c.needleAt, "NEEDLE");
        MemoryScanSource source(content);
        EXPECT_EQ(Scan(source, "needle", false, c.start), c.expected);
        const std::vector<LONG>& bases = source.ReadBases();
        // Rising bases show that each read makes progress. The whole file of 200007 bytes takes at
        // least 4 chunks of 65534, so a bound of 5 leaves room for one more.
        for (size_t k = 1; k < bases.size(); ++k) EXPECT_GT(bases[k], bases[k - 1]) << "read " << k;
        EXPECT_LE(bases.size(), 5u);
        if (c.start > 0) {
            // The line starts at 0, more than a chunk before 100000, so the scan has to read from
            // the start itself.
            EXPECT_EQ(bases.front(), c.start);
        }
    }
}

// Random a/b text, so that failed candidates end after a few bytes.
// The longest pattern, 65535 bytes, is one byte more than a chunk.
std::string RandomAb(size_t size, size_t lineLength, unsigned seed) {
    std::mt19937 random(seed);
    std::string content(size, 'a');
    for (size_t k = 0; k < size; ++k) {
        // Drawn even where a line feed replaces it, so that the same seed gives the same letters
        // at the other positions whatever lineLength is; 0 means no line feeds.
        content[k] = (random() & 1) ? 'a' : 'b';
        if (lineLength && k % lineLength == lineLength - 1) content[k] = '\n';
    }
    return content;
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(CharToUpper(BYTE(c)));
    return text;
}

struct LongPatternCase {
    const char* label;
    size_t from, length;  // the pattern is this piece of the file
    // Appended to the piece; a "c" occurs nowhere in a/b text, so it spoils the match at the very
    // last byte.
    std::string_view suffix;
    bool folded;
    LONG expected;
};

TEST_P(ScanTest, PatternsLongerThanAChunk) {
    // 75000 + 65000 is the end of the 140000-byte file, so the added a needs a byte that isn't
    // there. In random text an earlier chance match of such length is practically impossible, so
    // each hit is expected at from.
    const LongPatternCase cases[] = {
        {"matches", 1000, 65535, "", false, 1000},
        {"matches folded", 1000, 65535, "", true, 1000},
        {"differs in its last byte", 1000, 65534, "c", false, kNone},
        {"just fits a chunk", 2000, 65534, "", false, 2000},
        {"longer than the rest of the file", 75000, 65000, "a", false, kNone},
    };
    for (size_t lineLength : {size_t(0), size_t(5000)}) {
        const std::string content = RandomAb(140000, lineLength, 7);
        for (const LongPatternCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << ", lines of " << lineLength);
            std::string pattern = content.substr(c.from, c.length) + std::string(c.suffix);
            if (c.folded) pattern = Upper(pattern);
            MemoryScanSource source(content);
            EXPECT_EQ(Scan(source, pattern, !c.folded, 0), c.expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, ScanTest,
                         testing::Values(Implementation{"Fast", ScanForward},
                                         Implementation{"Reference", ScanForwardReference}),
                         [](const testing::TestParamInfo<Implementation>& info) {
                             // Becomes part of the test's name, so it must be unique and use only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
