#include "fresh_touch.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;
// The guest's count of memory handed back to the host, where its kernel has one.
constexpr const char* kReportedKib = "/sys/module/page_reporting/parameters/reported_kib";
constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr auto kQuietFor = std::chrono::milliseconds(2500);  // past the reporting delay (2 s here)
constexpr auto kMostWait = std::chrono::seconds(8);

long long ReportedKib() {
    std::ifstream in(kReportedKib);
    long long kib = -1;
    return in >> kib ? kib : -1;
}

// Waits until the guest's count has stood still past the reporting delay
// (what was free is reported), for a bounded time while others keep
// freeing memory; at once where there is no count.
void WaitForFreeMemoryReported() {
    long long last = ReportedKib();
    if (last < 0) return;
    const Clock::time_point start = Clock::now();
    Clock::time_point changed = start;
    while (Clock::now() - changed < kQuietFor && Clock::now() - start < kMostWait) {
        std::this_thread::sleep_for(kPoll);
        if (const long long now = ReportedKib(); now != last) last = now, changed = Clock::now();
    }
}

struct Mapping {
    void* raw = MAP_FAILED;
    size_t rawBytes = 0;
    volatile uint8_t* base = nullptr;
};

Mapping MapLikeTheRoom(size_t length) {
    Mapping m;
    m.rawBytes = length + kHugePage;
    m.raw = ::mmap(nullptr, m.rawBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m.raw == MAP_FAILED) return m;
    m.base = reinterpret_cast<volatile uint8_t*>((reinterpret_cast<uintptr_t>(m.raw) + kHugePage - 1) & ~(kHugePage - 1));
    ::madvise(const_cast<uint8_t*>(m.base), length, MADV_HUGEPAGE);
    return m;
}

// Maps, touches and unmaps `length` bytes; the seconds of the mapping and the touch.
double MapAndTouch(size_t length, unsigned threads) {
    const Clock::time_point start = Clock::now();
    const Mapping m = MapLikeTheRoom(length);
    if (m.raw == MAP_FAILED) return -1;
    std::atomic<size_t> next{0};
    auto touch = [&] {
        for (size_t at; (at = next.fetch_add(kHugePage)) < length;)
            for (size_t page = 0; page < kHugePage; page += kPage) m.base[at + page] = 1;
    };
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < threads; ++k) workers.emplace_back(touch);
    touch();
    for (std::thread& t : workers) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::munmap(m.raw, m.rawBytes);
    return seconds;
}

}  // namespace

FreshTouch MeasureFreshTouch(size_t bytes, unsigned threads) {
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    WaitForFreeMemoryReported();
    FreshTouch result;
    result.cold = MapAndTouch(length, threads);
    if (result.cold >= 0) result.hot = MapAndTouch(length, threads);
    return result;
}
