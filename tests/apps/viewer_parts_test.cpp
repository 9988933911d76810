// The viewer's pieces that need no window: the pace of a drag past the
// edge, status wrapping and the status-bar prompts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "drag_pacing.h"
#include "text_wrap.h"
#include "view_prompt.h"

namespace {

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
