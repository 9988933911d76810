#include "utf8_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "data_extents.h"
#include "positional_read.h"
#include "vector_level.h"
#include "worker_count.h"

namespace kvfd::sources {
namespace {

using Words64 = uint64_t __attribute__((vector_size(64)));
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Decoding goes back to vector skipping after this many ASCII bytes in a row.
constexpr int kAsciiToSkip = 32;
constexpr size_t kReadBytes = size_t(1) << 20;
constexpr uint64_t kPartBytes = uint64_t(64) << 20;  // checked by one worker at a time

// Blocks of 256 bytes are OR-ed together, so a block costs four vector ORs
// and one test of the high bits.
[[gnu::always_inline]] inline size_t FirstNonAsciiIn(const char* bytes, size_t count) {
    size_t at = 0;
    for (; count - at >= 256; at += 256) {
        Words64 any{};
        for (size_t k = 0; k < 256; k += 64) {
            Words64 block;
            std::memcpy(&block, bytes + at + k, 64);
            any |= block;
        }
        uint64_t folded = 0;
        for (int i = 0; i < 8; ++i) folded |= any[i];
        if (folded & kHighBits) break;
    }
    while (at < count && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

__attribute__((target("arch=x86-64-v4"))) size_t FirstNonAsciiV4(const char* bytes, size_t count) {
    return FirstNonAsciiIn(bytes, count);
}
__attribute__((target("avx2"))) size_t FirstNonAsciiAvx2(const char* bytes, size_t count) {
    return FirstNonAsciiIn(bytes, count);
}
size_t FirstNonAsciiBaseline(const char* bytes, size_t count) { return FirstNonAsciiIn(bytes, count); }

using AsciiScan = size_t (*)(const char*, size_t);

AsciiScan FirstNonAsciiBuild() {
    static const AsciiScan build =
        BuildFor(CpuVectorLevel(), FirstNonAsciiV4, FirstNonAsciiAvx2, FirstNonAsciiBaseline);
    return build;
}

}  // namespace

size_t FirstNonAscii(const char* bytes, size_t count) { return FirstNonAsciiBuild()(bytes, count); }

// The first byte of a sequence: how many follow and the range of the next one.
void Utf8Check::Start(unsigned char byte) {
    low_ = 0x80;
    high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        need_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        need_ = 2;
        if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
        if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        need_ = 3;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;  // nothing past U+10FFFF
    } else {
        valid_ = false;
    }
}

bool Utf8Check::Continue(unsigned char byte) {
    if (byte < low_ || byte > high_) return valid_ = false;
    low_ = 0x80;
    high_ = 0xBF;
    --need_;
    return true;
}

// Decodes until a run of ASCII long enough to skip by vectors; returns how
// far it got.
size_t Utf8Check::DecodeFrom(const unsigned char* bytes, size_t count) {
    int ascii = 0;
    size_t i = 0;
    for (; i < count && valid_; ++i) {
        const unsigned char byte = bytes[i];
        if (need_ > 0) {
            Continue(byte);
        } else if (byte < 0x80) {
            if (++ascii == kAsciiToSkip) return i + 1;
        } else {
            ascii = 0;
            sawNonAscii_ = true;
            Start(byte);
        }
    }
    return i;
}

bool Utf8Check::Feed(const char* bytes, size_t count) {
    // Looked up once a feed: text of short runs between sequences calls it every few bytes.
    const AsciiScan firstNonAscii = FirstNonAsciiBuild();
    size_t at = 0;
    while (at < count && valid_) {
        if (need_ == 0) at += firstNonAscii(bytes + at, count - at);
        at += DecodeFrom(reinterpret_cast<const unsigned char*>(bytes) + at, count - at);
    }
    return valid_;
}

namespace {

// The stretch [begin, end) checked alone; its first bytes have been moved
// past the continuation bytes that end the stretch before.
struct Part {
    uint64_t begin, end;
};

// A part's start moved past up to three continuation bytes: they finish a
// sequence of the part before, which reads them (more than three are an
// error that part finds too).
std::optional<uint64_t> SequenceStartFrom(int fd, uint64_t at, uint64_t size) {
    char bytes[3];
    const size_t count = size_t(std::min<uint64_t>(3, size - at));
    if (!ReadExactly(fd, bytes, count, at)) return std::nullopt;
    size_t skip = 0;
    while (skip < count && (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80) ++skip;
    return at + skip;
}

std::optional<std::vector<Part>> PartsOf(int fd, uint64_t size) {
    std::vector<Part> parts;
    uint64_t begin = 0;
    for (uint64_t at = kPartBytes; at < size; at += kPartBytes) {
        const auto start = SequenceStartFrom(fd, at, size);
        if (!start) return std::nullopt;
        parts.push_back({begin, *start});
        begin = *start;
    }
    parts.push_back({begin, size});
    return parts;
}

enum class PartEnd { Valid, Invalid, Unread };

// A hole reads as NULs: its first one ends (or breaks) a sequence cut by
// the hole, and the rest are plain ASCII, so one stands for them all.
bool FeedHole(Utf8Check& check, uint64_t at, Utf8Verdict* verdict) {
    verdict->invalidNear = at;
    return check.Feed("", 1);
}

PartEnd CheckPart(int fd, const Part& part, std::vector<char>& buffer, const std::atomic<bool>* cancel,
                  Utf8Verdict* verdict) {
    Utf8Check check;
    verdict->invalidNear = part.begin;
    uint64_t at = part.begin;
    for (const Extent& data : DataExtents(fd, part.begin, part.end)) {
        if (data.begin > at && !FeedHole(check, at, verdict)) return PartEnd::Invalid;
        for (at = data.begin; at < data.end;) {
            if (cancel && cancel->load(std::memory_order_relaxed)) return PartEnd::Unread;
            const size_t n = size_t(std::min<uint64_t>(buffer.size(), data.end - at));
            if (!ReadExactly(fd, buffer.data(), n, at)) return PartEnd::Unread;
            verdict->invalidNear = at;
            if (!check.Feed(buffer.data(), n)) return PartEnd::Invalid;
            at += n;
        }
    }
    if (part.end > at && !FeedHole(check, at, verdict)) return PartEnd::Invalid;
    verdict->sawNonAscii = check.SawNonAscii();
    return check.Finish() ? PartEnd::Valid : PartEnd::Invalid;
}

}  // namespace

std::optional<Utf8Verdict> IsUtf8File(int fd, uint64_t size, const std::atomic<bool>* cancel) {
    const auto parts = PartsOf(fd, size);
    if (!parts) return std::nullopt;
    std::vector<Utf8Verdict> verdicts(parts->size());
    std::vector<PartEnd> ends(parts->size(), PartEnd::Unread);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        std::vector<char> buffer(kReadBytes);
        for (size_t i; !stop.load() && (i = next.fetch_add(1)) < parts->size();) {
            ends[i] = CheckPart(fd, (*parts)[i], buffer, cancel, &verdicts[i]);
            if (ends[i] != PartEnd::Valid) stop = true;  // the answer is known, or cannot be had
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = unsigned(std::min<size_t>(WorkerCount(), parts->size()));
    for (unsigned t = 1; t < count; ++t) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
    // One invalid part decides, whatever the parts left unread.
    for (size_t i = 0; i < parts->size(); ++i)
        if (ends[i] == PartEnd::Invalid) return Utf8Verdict{false, true, verdicts[i].invalidNear};
    Utf8Verdict whole{true, false, size};
    for (size_t i = 0; i < parts->size(); ++i) {
        if (ends[i] == PartEnd::Unread) return std::nullopt;
        whole.sawNonAscii = whole.sawNonAscii || verdicts[i].sawNonAscii;
    }
    return whole;
}

}  // namespace kvfd::sources
