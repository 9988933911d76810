// The fixed corpus of generated scripts: each seed's script must leave no
// block, GDI object or file behind, give the same transcript twice and be a
// script the generator meant to write. A failure names its seed;
// `kvfd_fuzz_scripts --print SEED` writes the script.
#include <gtest/gtest.h>

#include <filesystem>

#include "script_session.h"
#include "seeded_scripts.h"

namespace {

using namespace kvfuzz;

constexpr uint64_t kCorpusSeeds = 48;

class ScriptCorpus : public ::testing::TestWithParam<uint64_t> {
protected:
    static void SetUpTestSuite() {
        outputDir_ = EnterScriptFolder("kvfd_corpus_");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(outputDir_); }
    static std::filesystem::path outputDir_;
};
std::filesystem::path ScriptCorpus::outputDir_;

TEST_P(ScriptCorpus, LeavesNothingBehindAndRepeatsItself) {
    const SeededScript s = ScriptOfSeed(GetParam());
    ASSERT_FALSE(s.text.empty());
    ArmWatchdog(120, "corpus seed " + std::to_string(GetParam()));
    const SessionResult r = RunSessionTwice(s.text, s.config, outputDir_);
    DisarmWatchdog();
    EXPECT_EQ(r.fault, "") << "seed " << GetParam();
    EXPECT_FALSE(IsSyntaxError(r.errors)) << "seed " << GetParam() << ": " << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScriptCorpus, ::testing::Range<uint64_t>(1, kCorpusSeeds + 1));

// The generator's own promises: a seed always gives the same script, and
// the corpus covers what the scripts are meant to exercise.
TEST(ScriptGenerator, ASeedGivesOneScript) {
    EXPECT_EQ(ScriptOfSeed(7).text, ScriptOfSeed(7).text);
    EXPECT_NE(ScriptOfSeed(7).text, ScriptOfSeed(8).text);
}

TEST(ScriptGenerator, TheCorpusReachesEveryCommandAndConfiguration) {
    std::string all;
    int versions[4] = {}, design = 0, relocate = 0;
    for (uint64_t seed = 1; seed <= kCorpusSeeds; ++seed) {
        const SeededScript s = ScriptOfSeed(seed);
        all += s.text;
        ++versions[s.config.hostVersion >> 8];
        design += s.config.designMode;
        relocate += s.config.relocate;
    }
    for (const char* word : {"\nform ", "\ncontrol ", "\nuse ", "\nset ", "\nget ", "\non ", "\npump", "\nsnapshot ",
                             "\ndestroy ", "\nkey ", "\nmouse down", "\nmouse move", "\nclipboard", "\nvscroll ",
                             "\nhscroll ", "\nsyscolor ", "\ndialog type", "\ndialog press", "\ndialog check",
                             "\nrdblclick ", "set SearchDialog", "on LoadComplete", " destroy fd3", "32768",
                             "-2147483648", "2147483647", "-32769", "65535", "\\x", "long_line.txt",
                             "@large/lines_9m.txt", "@large/search_20m.txt", "# fuzz change", " grow ", " shrink "})
        EXPECT_NE(all.find(word), std::string::npos) << word;
    EXPECT_GT(versions[1], 0);
    EXPECT_GT(versions[2], 0);
    EXPECT_GT(versions[3], 0);
    EXPECT_GT(design, 0);
    EXPECT_GT(relocate, 0);
}

}  // namespace
