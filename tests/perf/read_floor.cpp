#include "read_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 65536;

using Bytes32 = uint8_t __attribute__((vector_size(32)));

// Byte counters, summed before they can wrap; the bytes are in L2 here.
__attribute__((target("avx2"))) uint64_t CountLineFeedsWide(const uint8_t* p, size_t n) {
    uint64_t total = 0;
    size_t i = 0;
    while (i + 32 <= n) {
        Bytes32 sums = {};
        for (size_t stop = std::min(n - 31, i + 255 * 32); i < stop; i += 32) {
            Bytes32 v;
            std::memcpy(&v, p + i, 32);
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

struct Shared {
    int fd;
    off_t size;
    std::atomic<off_t> next{0};
    std::atomic<uint64_t> lineFeeds{0};
    std::atomic<bool> failed{false};
};

void ReadBlocks(Shared& s, bool wide) {
    auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(64, kBlockBytes));
    uint64_t mine = 0;
    for (off_t at; buffer && (at = s.next.fetch_add(kBlockBytes)) < s.size;) {
        const ssize_t n = ::pread(s.fd, buffer, kBlockBytes, at);
        if (n <= 0) {
            s.failed = true;
            break;
        }
        mine += wide ? CountLineFeedsWide(buffer, size_t(n)) : CountLineFeedsNarrow(buffer, size_t(n));
    }
    if (!buffer) s.failed = true;
    std::free(buffer);
    s.lineFeeds += mine;
}

}  // namespace

FloorResult MeasureReadFloor(const char* path, unsigned threads) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return {};
    const bool wide = __builtin_cpu_supports("avx2");
    Shared shared{fd, info.st_size};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < threads; ++k) workers.emplace_back(ReadBlocks, std::ref(shared), wide);
    ReadBlocks(shared, wide);
    for (std::thread& t : workers) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    return {seconds, shared.lineFeeds.load(), !shared.failed.load()};
}
