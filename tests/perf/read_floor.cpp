/*
 * Counts a file's line feeds on several threads and times it, reading either with pread or through
 * a mapping. Both ways hand CountParts a function that counts one part, and the threads draw their
 * parts from one shared offset until the file is used up. Each thread adds its sum to the shared
 * total as it ends, so the total is complete only once OnThreads has joined them. A part that
 * cannot be read makes the result not ok.
 */
#include "read_floor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The mapped reader's threads take the file in parts this large, each paged
// in with one call before it is counted.
constexpr size_t kMappedPartBytes = size_t(2) << 20;
#ifndef MADV_POPULATE_READ
// The Linux value, for system headers that do not define the name yet.
constexpr int MADV_POPULATE_READ = 22;
#endif

using Bytes32 = uint8_t __attribute__((vector_size(32)));

// Byte counters, summed before they can wrap.
__attribute__((target("avx2"))) uint64_t CountLineFeedsWide(const uint8_t* p, size_t n) {
    uint64_t total = 0;
    size_t i = 0;
    while (i + 32 <= n) {
        Bytes32 sums = {};
        // A byte counter holds at most 255 and gains at most one a round, so the sums are emptied
        // after 255 rounds (8160 bytes). n - 31 is the first start with no 32 bytes left, and
        // cannot wrap as n is at least 32 here. With n = 100 the rounds start at 0, 32 and 64, and
        // the last 4 bytes are left to the loop below.
        for (size_t stop = std::min(n - 31, i + 255 * 32); i < stop; i += 32) {
            Bytes32 v;
            // memcpy because p + i need not be aligned to 32 bytes.
            std::memcpy(&v, p + i, 32);
            // The comparison gives 0xFF, that is -1, in each byte that is a line feed; subtracting
            // it adds one.
            sums -= reinterpret_cast<Bytes32>(v == '\n');
        }
        for (int k = 0; k < 32; ++k) total += sums[k];
    }
    for (; i < n; ++i) total += p[i] == '\n';
    return total;
}

uint64_t CountLineFeedsNarrow(const uint8_t* p, size_t n) {
    uint64_t total = 0;
    for (size_t i = 0; i < n; ++i) total += p[i] == '\n';
    return total;
}

uint64_t CountLineFeeds(const uint8_t* p, size_t n) {
    // Asked once a process. The wide version holds AVX2 instructions and must not run on a
    // processor without them.
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide ? CountLineFeedsWide(p, n) : CountLineFeedsNarrow(p, n);
}

// What the threads share: the next part to take and the sum of their counts.
struct Shared {
    off_t size;
    size_t partBytes;
    std::atomic<off_t> next{0};
    std::atomic<uint64_t> lineFeeds{0};
    std::atomic<bool> failed{false};
};

// Counts the parts a thread takes; `countPart` gives a part's line feeds, or
// false when it could not be read.
using PartCounter = std::function<bool(off_t at, size_t n, uint64_t* lineFeeds)>;

void CountParts(Shared& s, const PartCounter& countPart) {
    uint64_t mine = 0;
    // fetch_add gives each part to one thread alone. The offset runs past the size at the end,
    // which is what stops the threads: 10 bytes in parts of 4 start at 0, 4 and 8, and the last
    // part is cut to 2.
    for (off_t at; (at = s.next.fetch_add(off_t(s.partBytes))) < s.size;) {
        uint64_t part = 0;
        if (!countPart(at, size_t(std::min<off_t>(off_t(s.partBytes), s.size - at)), &part)) {
            s.failed = true;
            break;
        }
        mine += part;
    }
    // Added once a thread, so that the threads do not contend for the counter at every part.
    s.lineFeeds += mine;
}

// Runs `perThread` on `threads` threads, the calling one among them; the seconds it took.
double OnThreads(unsigned threads, const std::function<void()>& perThread) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread does a share too; the time includes starting and
    // joining the others.
    for (unsigned k = 1; k < threads; ++k) workers.emplace_back(perThread);
    perThread();
    for (std::thread& t : workers) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

off_t SizeOf(int fd) {
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

}  // namespace

FloorResult MeasureReadFloor(const char* path, unsigned threads, size_t blockBytes) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    const off_t size = SizeOf(fd);
    // aligned_alloc below wants a size that is a multiple of its alignment, 64.
    if (size < 0 || blockBytes == 0 || blockBytes % 64 != 0) return {};
    Shared shared{size, blockBytes};
    const double seconds = OnThreads(threads, [&] {
        auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(64, blockBytes));
        if (!buffer) {
            shared.failed = true;
            return;
        }
        CountParts(shared, [&](off_t at, size_t n, uint64_t* lineFeeds) {
            // pread carries its own offset, so the threads can share one descriptor. n ends within
            // the size measured before, so a short read counts as a failure.
            if (::pread(fd, buffer, n, at) != ssize_t(n)) return false;
            *lineFeeds = CountLineFeeds(buffer, n);
            return true;
        });
        std::free(buffer);
    });
    ::close(fd);
    return {seconds, shared.lineFeeds.load(), !shared.failed.load()};
}

FloorResult MeasureMappedFloor(const char* path, unsigned threads) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    const off_t size = SizeOf(fd);
    // An empty file is refused here, as mmap does not take a length of zero.
    if (size <= 0) return {};
    Shared shared{size, kMappedPartBytes};
    void* mapped = MAP_FAILED;
    // One thread, used for its clock: the time covers mmap, the counting and munmap, and the inner
    // call's own time is dropped.
    const double seconds = OnThreads(1, [&] {
        mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) return;
        const auto* bytes = static_cast<const uint8_t*>(mapped);
        OnThreads(threads, [&] {
            CountParts(shared, [&](off_t at, size_t n, uint64_t* lineFeeds) {
                ::madvise(const_cast<uint8_t*>(bytes) + at, n, MADV_POPULATE_READ);  // advice: faults page it in anyway
                *lineFeeds = CountLineFeeds(bytes + at, n);
                return true;
            });
        });
        ::munmap(mapped, size_t(size));
    });
    ::close(fd);
    return {seconds, shared.lineFeeds.load(), mapped != MAP_FAILED && !shared.failed.load()};
}
