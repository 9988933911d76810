// The example program, run on a file made here, prints the line of the word.
#include <gtest/gtest.h>

#include <fstream>

#include "child_process.h"

namespace {

constexpr int kLines = 300;

std::string LineText(int n) {
    if (n == 1) return "alpha starts the file";
    if (n == 217) return "row 217 holds the needle, and needle again";
    if (n == kLines) return "the last line ends without a line break: omega";
    return "row " + std::to_string(n) + " is filler text";
}

class FindWordTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = FreshFolder("find_word");
        file_ = (folder_ / "words.txt").string();
        std::ofstream out(file_, std::ios::binary);
        for (int n = 1; n <= kLines; ++n) out << LineText(n) << (n == kLines ? "" : n % 2 ? "\r\n" : "\n");
    }
    static CommandResult FindWord(const std::string& file, const std::string& word) {
        return RunCommand(ShellQuote(std::string(KVFD_BIN_DIR) + "/example_find_word") + " " + ShellQuote(file) + " " +
                          ShellQuote(word) + " 2>/dev/null");
    }
    static inline std::filesystem::path folder_;
    static inline std::string file_;
};

TEST_F(FindWordTest, PrintsTheLineOfTheFirstOccurrence) {
    const struct {
        const char* word;
        int line;
    } cases[] = {
        {"alpha", 1},        // the very first bytes
        {"needle", 217},     // twice on its line: the first occurrence counts
        {"NEEDLE", 217},     // the search folds case by default
        {"filler", 2},       // many lines hold it: the first one
        {"omega", kLines},   // the last line has no line break
        {"row 5 is", 5},     // a phrase with blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const CommandResult r = FindWord(file_, c.word);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::to_string(c.line) + ": " + LineText(c.line) + "\n");
    }
}

TEST_F(FindWordTest, StatusTellsMissesAndErrors) {
    const CommandResult miss = FindWord(file_, "nowhere in the file");
    EXPECT_EQ(miss.status, 1);
    EXPECT_EQ(miss.out, "");
    const CommandResult missing = FindWord((folder_ / "absent.txt").string(), "alpha");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
}

}  // namespace
