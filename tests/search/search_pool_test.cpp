// The module's search pool: helpers that take a job run it with buffers of
// their own and are done when the call returns; their buffers are counted
// while kept and all given back after the idle time.
#include "search/search_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "filestore/worker_buffer.h"

namespace {

// A job that holds every taker until `takers` have arrived, so that exactly
// that many run it, then records what each saw.
class GatheringJob {
public:
    explicit GatheringJob(size_t takers) : takers_(takers) {}

    void operator()(BYTE* buffer) {
        std::unique_lock<std::mutex> hold(lock_);
        buffers_.insert(buffer);
        all_.notify_all();
        all_.wait(hold, [this] { return buffers_.size() >= takers_; });
        hold.unlock();
        buffer[0] = 1;  // the buffer is the taker's to write
        ++finished_;
    }

    size_t Finished() const { return finished_.load(); }
    size_t DistinctBuffers() const { return buffers_.size(); }

private:
    const size_t takers_;
    std::mutex lock_;
    std::condition_variable all_;
    std::set<BYTE*> buffers_;
    std::atomic<size_t> finished_{0};
};

class SearchPoolTest : public ::testing::Test {
protected:
    // Buffers left by earlier searches go back first, so that counts start at 0.
    void SetUp() override {
        SetSearchPoolIdleTimeForTesting(std::chrono::milliseconds(0));
        WaitUntilSearchPoolBuffersReturnForTesting();
        SetSearchPoolIdleTimeForTesting(std::chrono::hours(1));
    }
    void TearDown() override { SetSearchPoolIdleTimeForTesting(std::chrono::milliseconds(500)); }
};

TEST_F(SearchPoolTest, HelpersRunTheJobWithTheirOwnBuffersAndFinishBeforeTheCallReturns) {
    for (unsigned helpers : {1u, 3u, 6u}) {
        WorkerBuffer mine = NewWorkerBuffer();
        ASSERT_TRUE(mine);
        GatheringJob job(helpers + 1);
        RunOnSearchPool(helpers, [&job](BYTE* buffer) { job(buffer); }, mine.get());
        EXPECT_EQ(job.Finished(), helpers + 1) << helpers << " helpers";
        EXPECT_EQ(job.DistinctBuffers(), helpers + 1) << helpers << " helpers";
    }
}

TEST_F(SearchPoolTest, KeptBuffersAreCountedAndGivenBackAfterTheIdleTime) {
    EXPECT_EQ(SearchPoolBufferBytes(), 0u);
    WorkerBuffer mine = NewWorkerBuffer();
    ASSERT_TRUE(mine);
    GatheringJob job(4);
    RunOnSearchPool(3, [&job](BYTE* buffer) { job(buffer); }, mine.get());
    EXPECT_EQ(SearchPoolBufferBytes(), 3 * size_t(kWorkerBufferBytes));
    SetSearchPoolIdleTimeForTesting(std::chrono::milliseconds(0));
    WaitUntilSearchPoolBuffersReturnForTesting();
    EXPECT_EQ(SearchPoolBufferBytes(), 0u);
}

// A job the helpers are not needed for: the caller's run ends it, and the
// next job is not run by a helper that woke too late for the first.
TEST_F(SearchPoolTest, AJobTheCallerFinishesAloneEndsTheCall) {
    WorkerBuffer mine = NewWorkerBuffer();
    ASSERT_TRUE(mine);
    for (int run = 0; run < 200; ++run) {
        std::atomic<int> runs{0};
        RunOnSearchPool(4, [&runs](BYTE*) { ++runs; }, mine.get());
        const int seen = runs.load();
        EXPECT_GE(seen, 1);
        EXPECT_LE(seen, 5);
        // Every run was over when the call returned: nothing counts later.
        RunOnSearchPool(0, [](BYTE*) {}, mine.get());
        EXPECT_EQ(runs.load(), seen);
    }
}

}  // namespace
