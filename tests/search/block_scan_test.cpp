// The search in blocks on worker threads against the byte-by-byte chunk
// rule on the same bytes: every vector level, one thread and several, tiny
// blocks so that matches straddle block and read edges, texts that defeat
// the filter; and what leaves it
// undecided (a failed or short read, a file that grew before a miss).
#include "search/block_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "adversarial_texts.h"
#include "filestore/worker_buffer.h"
#include "simd/simd_level_testing.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "memory_scan_source.h"
#include "search/casefold.h"
#include "search/scan_reference.h"
#include "opened_temp_file.h"
#include "simd_levels.h"
#include "test_temp_path.h"

namespace {

BlockScanRequest RequestFor(const OpenedTempFile& file, const std::string& content, const std::string& pattern,
                            bool caseSensitive, LONG start, LONG findLimit) {
    const LONG total = LONG(content.size());
    const LONG stop = findLimit > 0 ? std::min<LONG>(findLimit + 1, total) : total;
    return {file.Handle(), reinterpret_cast<const BYTE*>(pattern.data()), LONG(pattern.size()), caseSensitive,
            start, stop, total};
}

using BlockScan = LevelAndCountTest;

TEST_P(BlockScan, FindsWhatTheChunkRuleFinds) {
    const unsigned threads = std::get<1>(GetParam());
    std::mt19937 random(threads);
    const std::string letters = "aA\xE4\xC4 b\n";
    std::vector<BYTE> buffer = std::vector<BYTE>(size_t(kSearchChunkSize));
    int found = 0, runs = 0;
    for (size_t size : {size_t(5), size_t(3000), size_t(70000)}) {
        std::string content(size, ' ');
        for (char& c : content) c = letters[random() % letters.size()];
        OpenedTempFile file("blocks", content);
        ASSERT_NE(file.Handle(), HFILE_ERROR);
        for (int run = 0; run < 60; ++run, ++runs) {
            std::string pattern;
            for (size_t k = 1 + random() % 6; k > 0; --k) pattern += letters[random() % letters.size()];
            const bool caseSensitive = random() % 2;
            const LONG start = LONG(random() % size);
            const LONG limit = random() % 3 == 0 ? LONG(random() % size) : 0;
            const LONG firstBlock = LONG(1 + random() % 50), blockBytes = LONG(1 + random() % 700);
            const BlockScanResult got =
                ScanInBlocks(RequestFor(file, content, pattern, caseSensitive, start, limit), threads, firstBlock,
                             blockBytes);
            MemoryScanSource source(content);
            const ScanRequest request{reinterpret_cast<const BYTE*>(pattern.data()), WORD(pattern.size()),
                                      caseSensitive, start, LONG(size), limit};
            const ScanResult want = ScanForwardReference(request, source, buffer.data());
            SCOPED_TRACE(testing::Message() << "size " << size << " run " << run << " pattern length "
                                            << pattern.size() << " start " << start << " limit " << limit);
            ASSERT_NE(got.outcome, BlockScanOutcome::Undecided) << "a file that reads alike is decided";
            ASSERT_EQ(got.outcome == BlockScanOutcome::Found, want.found);
            if (want.found) {
                EXPECT_EQ(got.offset, want.offset);
                ++found;
            }
        }
    }
    EXPECT_GT(found, runs / 4);
    EXPECT_LT(found, runs);
}

// Texts where every position is a candidate: the blocks' reads refine the
// filter and switch to the Two-Way matcher, a hit straddles a read's edge.
TEST_P(BlockScan, FindsWhatTheChunkRuleFindsInAdversarialTexts) {
    const unsigned threads = std::get<1>(GetParam());
    const size_t size = 150000;
    std::vector<BYTE> buffer = std::vector<BYTE>(size_t(kSearchChunkSize));
    int found = 0, runs = 0;
    for (const AdversarialCase& c : AdversarialCases(size)) {
        const size_t acrossRead = size_t(kWorkerBufferBytes) - c.pattern.size() / 2;
        for (const std::vector<size_t>& hits : {std::vector<size_t>{}, std::vector<size_t>{acrossRead, 140000}}) {
            const std::string content = WithHits(c, hits);
            OpenedTempFile file("adversarial", content);
            ASSERT_NE(file.Handle(), HFILE_ERROR);
            for (LONG blockBytes : {LONG(5000), LONG(1) << 20}) {
                const BlockScanResult got =
                    ScanInBlocks(RequestFor(file, content, c.pattern, c.caseSensitive, 0, 0), threads, 100, blockBytes);
                MemoryScanSource source(content);
                const ScanRequest request{reinterpret_cast<const BYTE*>(c.pattern.data()), WORD(c.pattern.size()),
                                          c.caseSensitive, 0, LONG(size), 0};
                const ScanResult want = ScanForwardReference(request, source, buffer.data());
                SCOPED_TRACE(testing::Message() << c.name << ", hits " << hits.size() << ", blocks of " << blockBytes);
                ASSERT_EQ(got.outcome == BlockScanOutcome::Found, want.found);
                if (want.found) {
                    EXPECT_EQ(got.offset, want.offset);
                    ++found;
                }
                ++runs;
            }
        }
    }
    EXPECT_GT(found, runs / 4);
    EXPECT_LT(found, runs);
}

INSTANTIATE_LEVELS_AND_COUNTS(BlockScan, 1u, 2u, 5u);

// Each case disturbs a search that would miss (or hit late) and expects the
// blocks to leave the decision to the chunk rule.
struct Disturbance {
    const char* name;
    void (*apply)(const std::string& path);
};

void FailARead(const std::string&) { FaultFailRead(3); }
void ShortenARead(const std::string&) { FaultShortRead(2, 1); }
void Grow(const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "needle"; }
void Shrink(const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 5000), 0); }

class BlockScanDisturbed : public ::testing::TestWithParam<Disturbance> {
protected:
    void TearDown() override { FaultReset(); }
};

TEST_P(BlockScanDisturbed, LeavesTheSearchUndecided) {
    const std::string content(20000, 'x');
    OpenedTempFile file(std::string("disturbed_") + GetParam().name, content);
    GetParam().apply(file.Path());
    const BlockScanResult got = ScanInBlocks(RequestFor(file, content, "needle", true, 0, 0), 3, 100, 1000);
    EXPECT_EQ(got.outcome, BlockScanOutcome::Undecided);
}

INSTANTIATE_TEST_SUITE_P(Changes, BlockScanDisturbed,
                         ::testing::Values(Disturbance{"failedRead", FailARead}, Disturbance{"shortRead", ShortenARead},
                                           Disturbance{"grown", Grow}, Disturbance{"shrunk", Shrink}),
                         [](const auto& info) { return std::string(info.param.name); });

// A match in the first block is found without another read: no thread
// works for a near hit.
TEST(BlockScanNearHit, TakesOneRead) {
    std::string content(100000, 'x');
    content.replace(50, 6, "needle");
    OpenedTempFile file("near", content);
    struct Counter {
        static void Hook(HFILE, unsigned, void* user) { ++*static_cast<unsigned*>(user); }
    };
    unsigned reads = 0;
    SetReadHook(&Counter::Hook, &reads);
    const BlockScanResult got = ScanInBlocks(RequestFor(file, content, "needle", true, 0, 0), 4, 1000, 1000);
    SetReadHook(nullptr, nullptr);
    EXPECT_EQ(got.outcome, BlockScanOutcome::Found);
    EXPECT_EQ(got.offset, 50);
    EXPECT_EQ(reads, 1u);
}


// The helpers join in as the blocks go by, each claiming from the same
// counter as the caller: under any number of threads every block is read
// exactly once, a block that a helper takes first decides, and a failed
// read ahead of the hit leaves the search undecided.
class BlockScanRamp : public ::testing::TestWithParam<unsigned> {
protected:
    void TearDown() override { FaultReset(); }
};

constexpr LONG kRampFirstBlock = 100, kRampBlockBytes = 1000;  // each block one read

unsigned CountReads(const OpenedTempFile& file, const std::string& content, const std::string& pattern,
                    unsigned threads, BlockScanResult* result) {
    struct Counter {
        static void Hook(HFILE, unsigned, void* user) { ++*static_cast<unsigned*>(user); }
    };
    unsigned reads = 0;
    SetReadHook(&Counter::Hook, &reads);
    *result = ScanInBlocks(RequestFor(file, content, pattern, true, 0, 0), threads, kRampFirstBlock, kRampBlockBytes);
    SetReadHook(nullptr, nullptr);
    return reads;
}

TEST_P(BlockScanRamp, AMissReadsEveryBlockOnce) {
    const std::string content(40000, 'x'), pattern = "needle";
    OpenedTempFile file("ramp_miss", content);
    BlockScanResult got{};
    const unsigned reads = CountReads(file, content, pattern, GetParam(), &got);
    EXPECT_EQ(got.outcome, BlockScanOutcome::NotFound);
    const LONG candidates = LONG(content.size() - pattern.size() + 1);
    const LONG blocks = 1 + (candidates - kRampFirstBlock + kRampBlockBytes - 1) / kRampBlockBytes;
    EXPECT_EQ(reads, unsigned(blocks) + 1) << "one read a block and one at the end";
}

TEST_P(BlockScanRamp, FindsTheFirstHitWhicheverThreadTakesItsBlock) {
    const LONG block2 = kRampFirstBlock + kRampBlockBytes;  // the first block a helper may take
    const struct {
        const char* name;
        std::vector<LONG> hits;
    } cases[] = {
        {"first candidate of the caller's next block", {kRampFirstBlock, 30000}},
        {"across the edge into a helper's block", {block2 - 3, 30000}},
        {"first candidate of a helper's block", {block2, 30000}},
        {"last candidate of a helper's block", {block2 + kRampBlockBytes - 1, block2 + kRampBlockBytes + 6}},
        {"in a late block, earlier ones miss", {38000}},
        {"an earlier block's hit wins over a later one", {block2 + 5 * kRampBlockBytes + 7, block2 + 2}},
    };
    for (const auto& c : cases) {
        std::string content(40000, 'x');
        for (LONG hit : c.hits) content.replace(size_t(hit), 6, "needle");
        OpenedTempFile file("ramp_hit", content);
        BlockScanResult got{};
        CountReads(file, content, "needle", GetParam(), &got);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(got.outcome, BlockScanOutcome::Found);
        EXPECT_EQ(got.offset, *std::min_element(c.hits.begin(), c.hits.end()));
    }
}

TEST_P(BlockScanRamp, AFailedReadBeforeTheHitLeavesItUndecided) {
    std::string content(40000, 'x');
    content.replace(39000, 6, "needle");
    OpenedTempFile file("ramp_failed", content);
    // Every read a block takes lies at or before the hit's block.
    for (unsigned nth : {1u, 2u, 3u, 20u}) {
        FaultFailRead(nth);
        BlockScanResult got{};
        CountReads(file, content, "needle", GetParam(), &got);
        EXPECT_EQ(got.outcome, BlockScanOutcome::Undecided) << "read " << nth << " failed";
        EXPECT_TRUE(FaultFired());
        FaultReset();
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, BlockScanRamp, ::testing::Values(1u, 2u, 5u, 16u));

}  // namespace
