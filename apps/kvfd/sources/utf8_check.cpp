#include "utf8_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kvfd::sources {
namespace {

using Words64 = uint64_t __attribute__((vector_size(64)));
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Decoding goes back to vector skipping after this many ASCII bytes in a row.
constexpr int kAsciiToSkip = 32;
constexpr size_t kReadBytes = size_t(1) << 20;

}  // namespace

// Blocks of 256 bytes are OR-ed together, so a block costs four vector ORs
// and one test of the high bits.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
size_t FirstNonAscii(const char* bytes, size_t count) {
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
    size_t at = 0;
    while (at < count && valid_) {
        if (need_ == 0) at += FirstNonAscii(bytes + at, count - at);
        at += DecodeFrom(reinterpret_cast<const unsigned char*>(bytes) + at, count - at);
    }
    return valid_;
}

std::optional<Utf8Verdict> IsUtf8File(int fd, uint64_t size, const std::atomic<bool>* cancel) {
    std::vector<char> buffer(kReadBytes);
    Utf8Check check;
    for (uint64_t at = 0; at < size;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        const ssize_t n = ::pread(fd, buffer.data(), size_t(std::min<uint64_t>(buffer.size(), size - at)), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        if (!check.Feed(buffer.data(), size_t(n))) return Utf8Verdict{false, true, at};
        at += uint64_t(n);
    }
    return Utf8Verdict{check.Finish(), check.SawNonAscii(), size};
}

}  // namespace kvfd::sources
