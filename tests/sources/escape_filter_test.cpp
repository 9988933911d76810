// Colour and cursor sequences taken out of text, whichever way the text is
// cut into pieces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "sources/escape_filter.h"
#include "test_temp_path.h"

namespace {

using namespace kvfd::sources;

// Runs text through an EscapeFilter in two pieces and checks that the result does not depend on
// where it was cut. One filter takes both pieces, so a sequence begun in the first must be
// remembered into the second. No closing call follows, so an escape left unfinished at the end is
// simply dropped. The last test runs a whole file through EscapeStripper into a spool.
std::string Filtered(const std::string& text, size_t cut) {
    EscapeFilter filter;
    std::string out;
    filter.Feed(text.data(), cut, &out);
    filter.Feed(text.data() + cut, text.size() - cut, &out);
    return out;
}

TEST(EscapeFilter, TakesOutEachKindOfSequenceWhereverTheTextIsCut) {
    // The literals with 7 and 8 are split because a hex escape would otherwise take the digit in
    // as well.
    const struct {
        const char* name;
        std::string text, shown;
    } cases[] = {
        {"plain", "no sequences here\n", "no sequences here\n"},
        {"colours", "\x1b[1;31mred\x1b[0m and \x1b[38;5;208mamber\x1b[m\n", "red and amber\n"},
        {"cursor", "a\x1b[2Kb\x1b[10;20Hc", "abc"},
        {"osc title by BEL", "\x1b]0;title\amore", "more"},
        {"osc link by ST", "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\ text", "link text"},
        {"two-byte escape", "x\x1b" "7y\x1b" "8z", "xyz"},
        {"escape at the end", "tail\x1b", "tail"},
        {"unfinished csi", "tail\x1b[31", "tail"},
    };
    for (const auto& c : cases)
        for (size_t cut = 0; cut <= c.text.size(); ++cut)
            EXPECT_EQ(Filtered(c.text, cut), c.shown) << c.name << ", cut at " << cut;
}

TEST(EscapeFilter, TellsTextWithColourSequencesFromTextWithout) {
    EXPECT_TRUE(HasEscapeSequences("a \x1b[32mgreen\x1b[0m", 16));
    EXPECT_FALSE(HasEscapeSequences("a plain \x1b line", 15));
}

TEST(EscapeStripper, CopiesAFileWithoutItsSequencesIntoASpool) {
    std::string text, shown;
    for (int i = 0; i < 50000; ++i) {
        text += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\x1b[0m\n";
        shown += "line " + std::to_string(i) + "\n";
    }
    const std::string path = WriteTestTempFile("colours.log", text);
    const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The open descriptor keeps the data readable, and no later failure can leave the file behind.
    std::remove(path.c_str());
    ASSERT_GE(input, 0);
    std::string error;
    const auto spool = Spool::Create(&error);
    ASSERT_NE(spool, nullptr) << error;
    {
        // The caller's descriptor is closed straight after this, so the job must not depend on it.
        EscapeStripper job(input, spool->Fd(), DiskMargin{0, 0.0});
        ::close(input);
        job.Wait();
        EXPECT_EQ(job.Status().state, SpoolState::Complete) << job.Status().message;
        EXPECT_EQ(job.Status().written, shown.size());
    }
    std::ifstream in(spool->Name(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), shown);
}

}  // namespace
