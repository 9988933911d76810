// Highlighting rules, colours, and the search history with its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "highlight_rules.h"
#include "logscan_fixture.h"
#include "search_history.h"

namespace logscan_test {
namespace {

using logscan::Rgb;

// ParseColour takes a colour name or '#' with six hex digits, and gives nullopt for text that is
// neither. "Red" and "#00ff0a" show that capitals in names and small hex digits are accepted. Five
// digits, a digit outside hex and "reddish", which merely begins with a known name, are refused.
TEST(Colour, NamesAndHexAreRead) {
    const struct {
        const char* text;
        std::optional<Rgb> rgb;
    } cases[] = {{"#FF8000", Rgb{255, 128, 0}}, {"#00ff0a", Rgb{0, 255, 10}}, {"Red", Rgb{0xE0, 0x30, 0x30}},
                 {"lightyellow", Rgb{0xFC, 0xEE, 0xB5}}, {"#12345", std::nullopt}, {"#GG0000", std::nullopt},
                 {"reddish", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, rgb] : cases) EXPECT_EQ(logscan::ParseColour(text), rgb) << text;
}

// Rules are tried in the order they were added, so the two added here take precedence over the
// defaults added after them.
TEST(HighlightRules, TheFirstRuleThatMatchesGivesTheColour) {
    logscan::HighlightRules rules;
    std::string error;
    EXPECT_TRUE(rules.Add("timeout=#010203", error)) << error;
    EXPECT_TRUE(rules.Add("a=b=orange", error)) << error;  // split at the last '='
    rules.AddDefaults();
    // Two rules fit this line, the added one for "timeout" and the default one for ERROR; the
    // earlier one decides, so the colour is 1, 2, 3 and not lightred.
    EXPECT_EQ(rules.ColourOf("ERROR timeout"), (Rgb{1, 2, 3}));
    // "a=b=orange" split at its last '=' gives the pattern "a=b" and the colour "orange". A split
    // at the first would leave "b=orange", which is no colour.
    EXPECT_EQ(rules.ColourOf("x a=b y"), logscan::ParseColour("orange"));
    EXPECT_EQ(rules.ColourOf("2026 ERROR worker"), logscan::ParseColour("lightred"));
    EXPECT_EQ(rules.ColourOf("WARNING: low"), logscan::ParseColour("lightyellow"));
    // The default patterns match whole words, so the S after ERROR is enough to leave the line
    // without a colour.
    EXPECT_EQ(rules.ColourOf("ERRORS are words"), std::nullopt);
    EXPECT_EQ(rules.ColourOf("info"), std::nullopt);
}

// One rule set takes every case, so a refused rule that was stored all the same would show in the
// size at the end.
TEST(HighlightRules, RefusedRulesSayWhy) {
    logscan::HighlightRules rules;
    const struct {
        const char* rule;
        // "a(=red" has a good colour but a pattern that does not compile. Offset 2 is the end of
        // the two-byte pattern "a(", where the closing parenthesis is missed.
        const char* says;
    } cases[] = {{"no colour", "PATTERN=COLOUR"}, {"=red", "PATTERN=COLOUR"}, {"x=puce", "unknown colour"},
                 {"a(=red", "offset 2"}};
    for (const auto& [rule, says] : cases) {
        std::string error;
        EXPECT_FALSE(rules.Add(rule, error)) << rule;
        EXPECT_NE(error.find(says), std::string::npos) << rule << ": " << error;
    }
    EXPECT_EQ(rules.Size(), 0u);
}

TEST(HighlightRules, AFileHoldsOneRuleALineWithComments) {
    logscan::HighlightRules rules;
    std::vector<std::string> errors;
    // Six lines: a comment, an empty one, a rule ending in CR LF, a bad rule, one of blanks, and a
    // rule with no line feed after it. The CR must not become part of the colour, or "#ff0000"
    // would be refused.
    rules.AddFile("# levels\n\n(?i)panic=#ff0000\r\nbad=nocolour\n  \nslow=blue", errors);
    EXPECT_EQ(rules.Size(), 2u);
    // Numbers count from 1 and include comments and empty lines, so the bad rule is number 4. It
    // does not stop the rules after it from being read.
    EXPECT_EQ(errors, std::vector<std::string>{"4: unknown colour \"nocolour\""});
    EXPECT_EQ(rules.ColourOf("kernel PANIC"), (Rgb{255, 0, 0}));
    EXPECT_EQ(rules.ColourOf("slow query"), logscan::ParseColour("blue"));
}

// Rules are written in UTF-8 and matched in the code of the text shown: a
// rule the recoder cannot turn matches nothing until it can again, and the
// generation moves only when a rule matches otherwise.
TEST(HighlightRules, RecodedRulesMatchTheBytesOfTheTextShown) {
    logscan::HighlightRules rules;
    std::string error;
    ASSERT_TRUE(rules.Add("caf\xC3\xA9=#010203", error)) << error;                    // café
    ASSERT_TRUE(rules.Add("\xD0\xB2\xD0\xBE\xD1\x88\xD1\x91\xD0\xBB=#040506", error)) << error;  // вошёл
    // Stands in for the recoder: it gives the first rule as Latin-1 bytes and gives up on the
    // second, whose UTF-8 text contains the byte D0.
    const auto toBytes = [](const logscan::PatternSpec& written) -> std::optional<logscan::PatternSpec> {
        if (written.text.find('\xD0') != std::string::npos) return std::nullopt;  // no such letters in one byte
        logscan::PatternSpec spec = written;
        spec.text = "caf\xE9";
        spec.latin1 = true;
        return spec;
    };
    const auto asWritten = [](const logscan::PatternSpec& written) { return std::optional(written); };
    const uint64_t before = rules.Generation();
    rules.Recode(toBytes);
    EXPECT_EQ(rules.ColourOf("un caf\xE9"), (Rgb{1, 2, 3}));
    EXPECT_EQ(rules.ColourOf("un caf\xC3\xA9"), std::nullopt);
    EXPECT_EQ(rules.ColourOf("\xD0\xB2\xD0\xBE\xD1\x88\xD1\x91\xD0\xBB"), std::nullopt);
    const uint64_t recoded = rules.Generation();
    EXPECT_NE(recoded, before);
    // The same recoder gives the same patterns again, so the generation must stay; a caller can
    // then tell by it whether colours worked out earlier still hold.
    rules.Recode(toBytes);
    EXPECT_EQ(rules.Generation(), recoded) << "nothing changed";
    // Both rules match again, even the one that had been given up, so Recode has to start from the
    // rules as written and not from its last result.
    rules.Recode(asWritten);
    EXPECT_NE(rules.Generation(), recoded);
    EXPECT_EQ(rules.ColourOf("un caf\xC3\xA9"), (Rgb{1, 2, 3}));
    EXPECT_EQ(rules.ColourOf("\xD0\xB2\xD0\xBE\xD1\x88\xD1\x91\xD0\xBB"), (Rgb{4, 5, 6}));
}

class History : public TempFiles {};

TEST_F(History, UpAndDownWalkTheEntriesWithoutRepeatsInARow) {
    // Room for three entries: the second "two" and the empty text are not stored, and "four"
    // pushes out "one".
    logscan::SearchHistory history(folder_ + "/h", 3);
    for (const char* entry : {"one", "two", "two", "", "three", "four"}) history.Add(entry);
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_EQ(history.Older(), "four");
    EXPECT_EQ(history.Older(), "three");
    EXPECT_EQ(history.Older(), "two");
    // At the oldest entry Older gives nothing and stays there, which is why the next Newer gives
    // "three" and not "two".
    EXPECT_EQ(history.Older(), std::nullopt);
    EXPECT_EQ(history.Newer(), "three");
    EXPECT_EQ(history.Newer(), "four");
    // One step past the newest entry gives an empty text, and only the step after that gives
    // nothing.
    EXPECT_EQ(history.Newer(), "");
    EXPECT_EQ(history.Newer(), std::nullopt);
    history.Add("three");  // not a repeat of the newest: added again
    EXPECT_EQ(history.Entries().back(), "three");
}

TEST_F(History, IsKeptAcrossRunsInTheStateFolder) {
    setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    const std::string path = logscan::SearchHistory::DefaultPath();
    EXPECT_EQ(path, folder_ + "/kvfd/search_history");
    logscan::SearchHistory first(path);
    EXPECT_TRUE(first.Load());  // no file yet
    first.Add("a\\b");
    // A backslash, a line feed and a carriage return inside entries must come back from the file
    // as they were, and not split an entry in two.
    first.Add("line\nfeed\r");
    ASSERT_TRUE(first.Save());
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode; what remains must let the owner alone read
    // and write the history.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    logscan::SearchHistory second(path);
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(second.Entries(), first.Entries());
    EXPECT_EQ(second.Older(), "line\nfeed\r");
    unsetenv("XDG_STATE_HOME");
    // Copied into a string before setenv replaces the variable, since the pointer getenv gave may
    // not outlive that.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    // A relative XDG path does not count, so the path falls back to .config under HOME.
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(logscan::SearchHistory::DefaultPath(), "/home/someone/.local/state/kvfd/search_history");
    EXPECT_EQ(logscan::HighlightRulesPath(), "/home/someone/.config/kvfd/highlight");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace logscan_test
