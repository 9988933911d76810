/*
 * Decides how a file's bytes are to be read as text, from the cheapest evidence to the dearest.
 * DetectTextNature() tries the head for a byte-order mark, a UTF-16 pattern and a look of binary,
 * then for a UTF-8 verdict, and has the whole file checked only when the head leaves that open. A
 * failed verdict leads to a guess by uchardet on the head and the bytes near the failure. An empty
 * file passes through as valid UTF-8.
 */
#include "text_encoding.h"

#include <sys/stat.h>
#include <uchardet/uchardet.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kvfd::sources {
namespace {

constexpr size_t kHeadBytes = 64 * 1024;
constexpr size_t kSampleBytes = 256 * 1024;  // what uchardet sees from where UTF-8 failed
constexpr size_t kFewestPairs = 8;

// Makes one successful pread at most, so the result may be shorter than `count`; a read error
// gives an empty string, just as the end of the file does.
std::string ReadAt(int fd, uint64_t at, size_t count) {
    std::string bytes(count, '\0');
    for (;;) {
        const ssize_t n = ::pread(fd, bytes.data(), count, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        bytes.resize(n < 0 ? 0 : size_t(n));
        return bytes;
    }
}

struct Bom {
    const char* bytes;
    size_t count;
    const char* encoding;
};
constexpr Bom kBoms[] = {{"\xEF\xBB\xBF", 3, "utf-8"}, {"\xFF\xFE", 2, "utf-16le"}, {"\xFE\xFF", 2, "utf-16be"}};

// Encodings the control draws as they are: anything else is transcoded.
bool DrawnAsItIs(const std::string& charset) {
    static const char* const kNative[] = {"", "ascii", "utf-8", "windows-1252", "iso-8859-1", "iso-8859-15"};
    return std::find(std::begin(kNative), std::end(kNative), charset) != std::end(kNative);
}

// A control character that text does not hold (tab, line ends, form feed,
// backspace and escape are text).
bool IsBinaryControl(unsigned char c) { return c < 0x20 && !std::strchr("\t\n\r\f\v\b\x1b", c); }

}  // namespace

// Counts NULs by their place in each byte pair; an odd last byte is ignored. "ABCDEFGH" in
// UTF-16LE is 8 pairs with 8 odd NULs and no even one: 8 * 3 >= 8 and 0 * 10 <= 8, so "utf-16le".
// At 8 pairs, three NULs already count as mostly, and a single one is too many for rarely.
std::optional<std::string> Utf16ByNulPattern(const char* head, size_t count) {
    const size_t pairs = count / 2;
    if (pairs < kFewestPairs) return std::nullopt;
    size_t evenNuls = 0, oddNuls = 0;
    for (size_t i = 0; i + 1 < count; i += 2) {
        evenNuls += head[i] == 0;
        oddNuls += head[i + 1] == 0;
    }
    // Latin text in UTF-16 has a NUL in the high byte of most units and
    // seldom in the low one (the low half of some surrogates has one).
    const auto mostly = [pairs](size_t n) { return n * 3 >= pairs; };
    const auto rarely = [pairs](size_t n) { return n * 10 <= pairs; };
    if (mostly(oddNuls) && rarely(evenNuls)) return "utf-16le";
    if (mostly(evenNuls) && rarely(oddNuls)) return "utf-16be";
    return std::nullopt;
}

bool LooksBinary(const char* head, size_t count) {
    if (std::memchr(head, 0, count)) return true;
    // NULs are dealt with above, as IsBinaryControl() does not count them: strchr finds the
    // terminator. More than a tenth must be controls: 10 in 100 bytes pass as text, 11 do not.
    const auto controls = size_t(std::count_if(head, head + count, [](char c) { return IsBinaryControl(static_cast<unsigned char>(c)); }));
    return controls * 10 > count;
}

std::string GuessCharset(const char* sample, size_t count) {
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, sample, count);
    uchardet_data_end(detector);
    // Copied into a string before the detector is deleted, because uchardet owns the name it
    // returns.
    std::string charset = uchardet_get_charset(detector);
    uchardet_delete(detector);
    for (char& c : charset) c = char(std::tolower(static_cast<unsigned char>(c)));
    return charset;
}

std::string ReadHead(int fd) { return ReadAt(fd, 0, kHeadBytes); }

std::optional<TextNature> NatureOfHead(const std::string& head) {
    TextNature nature;
    for (const Bom& bom : kBoms) {
        if (head.compare(0, bom.count, bom.bytes, bom.count) != 0) continue;
        nature.encoding = bom.encoding;
        nature.bomBytes = bom.count;
        nature.transcode = nature.encoding != "utf-8";
        return nature;
    }
    // Must come before LooksBinary(), which would take the NULs of UTF-16 text for binary.
    if (const auto utf16 = Utf16ByNulPattern(head.data(), head.size())) {
        nature.encoding = *utf16;
        nature.transcode = true;
        return nature;
    }
    if (LooksBinary(head.data(), head.size())) {
        nature.looksBinary = true;
        return nature;
    }
    return std::nullopt;
}

std::optional<Utf8Verdict> Utf8VerdictOfHead(const std::string& head, uint64_t fileSize) {
    Utf8Check check;
    // The check of the whole file would have failed in its first read too.
    if (!check.Feed(head.data(), head.size())) return Utf8Verdict{false, true, 0};
    // A head cut inside a sequence still passes Feed(); Finish() may judge that cut only when no
    // more of the file follows.
    if (fileSize > head.size()) return std::nullopt;
    return Utf8Verdict{check.Finish(), check.SawNonAscii(), check.Finish() ? fileSize : 0};
}

TextNature NatureFromVerdict(int fd, const std::string& head, const Utf8Verdict& verdict) {
    TextNature nature;
    if (verdict.valid) {
        nature.encoding = "utf-8";
        return nature;
    }
    // A long ASCII head says little about the encoding, so up to 256 KB from near the failure are
    // joined to it. When invalidNear is 0, the sample holds the head's bytes twice.
    const std::string sample = head + ReadAt(fd, verdict.invalidNear, kSampleBytes);
    const std::string charset = GuessCharset(sample.data(), sample.size());
    if (!DrawnAsItIs(charset)) {
        nature.encoding = charset;
        nature.transcode = true;
    }
    return nature;
}

std::optional<TextNature> DetectTextNature(int fd, const std::atomic<bool>* cancel) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    const std::string head = ReadHead(fd);
    if (const auto nature = NatureOfHead(head)) return nature;
    auto verdict = Utf8VerdictOfHead(head, uint64_t(info.st_size));
    if (!verdict) verdict = IsUtf8File(fd, uint64_t(info.st_size), cancel);
    if (!verdict) return std::nullopt;
    return NatureFromVerdict(fd, head, *verdict);
}

}  // namespace kvfd::sources
