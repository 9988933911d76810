// Whether bytes are valid UTF-8, at memory speed: ASCII is skipped a vector
// at a time and only the stretches past ASCII are decoded. Fed in pieces of
// any size (a sequence may straddle two).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kvfd::sources {

class Utf8Check {
public:
    // False once an invalid sequence has been seen (and from then on).
    bool Feed(const char* bytes, size_t count);
    // False when the bytes end inside a sequence or held an invalid one.
    bool Finish() const { return valid_ && need_ == 0; }
    bool SawNonAscii() const { return sawNonAscii_; }

private:
    size_t DecodeFrom(const unsigned char* bytes, size_t count);
    bool Continue(unsigned char byte);
    void Start(unsigned char byte);

    bool valid_ = true;
    bool sawNonAscii_ = false;
    int need_ = 0;  // continuation bytes still due
    unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next one
};

// The offset of the first byte past ASCII in bytes[0, count), or count.
size_t FirstNonAscii(const char* bytes, size_t count);

struct Utf8Verdict {
    bool valid = true;
    bool sawNonAscii = false;
    uint64_t invalidNear = 0;  // where the read that found it invalid began (within 1 MB of it)
};
// Whether the whole of [0, size) of `fd` is valid UTF-8; nullopt on a read
// error or when `cancel` was set.
std::optional<Utf8Verdict> IsUtf8File(int fd, uint64_t size, const std::atomic<bool>* cancel = nullptr);

}  // namespace kvfd::sources
