// The viewer's pieces that need no window: its search backwards, the pace
// of a drag past the edge, status wrapping and the status-bar prompts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "backward_search.h"
#include "drag_pacing.h"
#include "text_wrap.h"
#include "view_prompt.h"

namespace {

// ---- Search backwards ----------------------------------------------------------

// The case rule of the control's search: ASCII letters and seven Latin-1 pairs.
unsigned char Upper(unsigned char c) {
    const bool national = c == 0xE4 || c == 0xE5 || c == 0xE6 || c == 0xE9 || c == 0xF6 || c == 0xF8 || c == 0xFC;
    return (c >= 'a' && c <= 'z') || national ? static_cast<unsigned char>(c - 0x20) : c;
}

// Byte by byte: the last start below `before` where every byte matches.
long ReferenceLastBefore(const std::string& file, const std::string& pattern, bool caseSensitive, long before) {
    for (long p = std::min<long>(before - 1, long(file.size()) - long(pattern.size())); p >= 0; --p) {
        bool all = true;
        for (size_t j = 0; all && j < pattern.size(); ++j) {
            const unsigned char f = file[size_t(p) + j], q = pattern[j];
            all = caseSensitive ? f == q : Upper(f) == Upper(q);
        }
        if (all) return p;
    }
    return -1;
}

ReadAt ReaderOf(const std::string& file) {
    return [&file](int64_t offset, char* into, size_t size) {
        const size_t n = offset >= int64_t(file.size()) ? 0 : std::min(size, file.size() - size_t(offset));
        std::memcpy(into, file.data() + offset, n);
        return n;
    };
}

long Found(const ScanResult& m) { return m.Found() ? long(m.offset) : -1; }

// Random files over a small alphabet, so that near-misses, overlaps, both
// cases and the folded and unfolded national letters are everywhere; small
// chunks put candidates across every chunk edge.
TEST(BackwardSearch, AgreesWithAByteByByteScan) {
    const std::string alphabet = "aAbB\n\xE4\xC4\xE7\xC7\xDF";
    const std::string patterns[] = {"a", "ab", "aA", "\xE4" "b", "\xC7", "ba\n", "aaaa", "b\xDF" "a"};
    std::mt19937 random(13);
    for (int round = 0; round < 40; ++round) {
        std::string file(size_t(random() % 300), ' ');
        for (char& c : file) c = alphabet[random() % alphabet.size()];
        const ReadAt read = ReaderOf(file);
        for (const std::string& pattern : patterns) {
            for (const bool caseSensitive : {false, true}) {
                for (const size_t chunk : {size_t(1), size_t(7), size_t(64), size_t(1) << 16}) {
                    for (long before = 0; before <= long(file.size()) + 2; before += 1 + long(random() % 9)) {
                        SCOPED_TRACE(::testing::Message() << "round " << round << " pattern " << pattern.size()
                                                          << " bytes, case " << caseSensitive << ", chunk " << chunk
                                                          << ", before " << before);
                        const ScanResult m =
                            FindLastBefore(read, int64_t(file.size()), pattern, caseSensitive, before, chunk);
                        ASSERT_FALSE(m.Failed());
                        ASSERT_EQ(Found(m), ReferenceLastBefore(file, pattern, caseSensitive, before));
                    }
                }
            }
        }
    }
}

TEST(BackwardSearch, EdgesOfTheFileAndOfThePattern) {
    const std::string file = "abcabc";
    const ReadAt read = ReaderOf(file);
    struct Case {
        std::string pattern;
        long before, expected;
    } cases[] = {
        {"abc", 6, 3},      // the hit that ends the file
        {"abc", 3, 0},      // a hit must start before `before`
        {"abc", 0, -1},     // nothing lies before the start
        {"cab", 100, 2},    // `before` past the end counts as the end
        {"abcabcx", 7, -1}, // longer than the file
        {"", 6, -1},        // an empty text is never found
        {"ABC", 4, 3},      // folded; it may reach past `before`
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " before " + std::to_string(c.before));
        EXPECT_EQ(Found(FindLastBefore(read, 6, c.pattern, false, c.before)), c.expected);
    }
}

TEST(BackwardSearch, AShortReadIsReportedNotTakenForTheEnd) {
    const std::string file(100, 'x');
    const ReadAt shortRead = [](int64_t, char*, size_t size) { return size / 2; };
    const ScanResult m = FindLastBefore(shortRead, 100, "x", true, 100, 16);
    EXPECT_TRUE(m.Failed());
    EXPECT_FALSE(m.Found());
}

// ---- The pace of a drag past the edge --------------------------------------------

TEST(DragPacing, FasterFartherOutButNeverMoreThanAStepAFrame) {
    constexpr uint32_t kFrame = 16;
    uint32_t previous = DragStepInterval(1, kFrame);
    EXPECT_GE(previous, 100u) << "just past the edge a user can stop on a line";
    for (int distance = 2; distance <= 400; ++distance) {
        const uint32_t interval = DragStepInterval(distance, kFrame);
        EXPECT_LE(interval, previous) << distance;
        EXPECT_GE(interval, kFrame) << distance;
        previous = interval;
    }
    EXPECT_EQ(DragStepInterval(400, kFrame), kFrame) << "far out it scrolls a line every frame";
    EXPECT_LT(DragStepInterval(10, kFrame), DragStepInterval(2, kFrame));
    // A slower display slows the drag with it; no distance goes faster.
    EXPECT_EQ(DragStepInterval(400, 50), 50u);
    EXPECT_EQ(DragStepInterval(0, kFrame), DragStepInterval(1, kFrame));
    EXPECT_EQ(DragStepInterval(-5, kFrame), DragStepInterval(1, kFrame));
}

// ---- Status rows -----------------------------------------------------------------

TEST(TextWrap, BreaksAtBlanksAndMarksWhatIsLeftOut) {
    const MeasureText oneEach = [](std::string_view s) { return int(s.size()); };
    struct Case {
        std::string text;
        int width;
        size_t maxRows;
        std::vector<std::string> rows;
    } cases[] = {
        {"short", 10, 3, {"short"}},
        {"", 10, 3, {""}},
        {"one two three four", 9, 5, {"one two", "three", "four"}},
        {"cannot open 'a/very/long/path'", 12, 5, {"cannot open", "'a/very/long", "/path'"}},
        {"aa bb cc dd ee ff", 5, 2, {"aa bb", "cc..."}},
        {"exactly ten", 11, 1, {"exactly ten"}},
        {"x", 0, 2, {"x"}},  // a row holds at least one character
        {"\xC3\xA4\xC3\xA4\xC3\xA4", 3, 5, {"\xC3\xA4", "\xC3\xA4", "\xC3\xA4"}},  // whole UTF-8 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
        EXPECT_EQ(WrapText(c.text, c.width, c.maxRows, oneEach), c.rows);
    }
}

// ---- Prompts ------------------------------------------------------------------

TEST(ViewPrompt, EachQuestionTakesItsOwnKindOfAnswer) {
    struct Case {
        PromptKind kind;
        std::string typed, answer;
    } cases[] = {
        {PromptKind::GoToLine, "12a3 -4", "1234"},
        {PromptKind::GoToLine, "123456789012", "1234567890"},
        {PromptKind::Search, "two words\t!", "two words!"},
        {PromptKind::Search, std::string(90, 'x'), std::string(80, 'x')},
        {PromptKind::Open, "/tmp/a b.log", "/tmp/a b.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ViewPrompt prompt;
        prompt.Open(c.kind);
        prompt.Type(c.typed);
        EXPECT_EQ(prompt.Answer(), c.answer);
        EXPECT_NE(prompt.Line().find(c.answer + "_"), std::string::npos);
    }
    ViewPrompt prompt;
    prompt.Open(PromptKind::Search);
    prompt.Type("ab");
    prompt.Backspace(false);
    prompt.Backspace(false);
    prompt.Backspace(false);
    EXPECT_EQ(prompt.Answer(), "");
    // A UTF-8 character goes whole; in ANSI each byte is a character of its own.
    for (const bool utf8 : {true, false}) {
        prompt.Type("a\xC3\xA4");  // a, then a-umlaut in UTF-8
        prompt.Backspace(utf8);
        EXPECT_EQ(prompt.Answer(), utf8 ? "a" : "a\xC3") << utf8;
        prompt.Backspace(false);
        prompt.Backspace(false);
    }
    prompt.Type("c");
    prompt.Close();
    EXPECT_FALSE(prompt.Active());
    prompt.Open(PromptKind::Open);
    EXPECT_EQ(prompt.Answer(), "") << "a new question starts empty";
}

}  // namespace
