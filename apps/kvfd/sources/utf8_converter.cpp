/*
 * Turns pieces of encoded text into UTF-8 appended to the caller's string. Feed() puts the bytes
 * carried from the previous piece in front of the new one, and Convert() runs iconv over them and
 * carries any cut sequence onward. End() converts what is still carried as final input, then lets
 * iconv write its closing shift. If iconv did not open, Problem() says so and the conversion adds
 * nothing.
 */
#include "utf8_converter.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvfd::sources {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";
constexpr size_t kReplacementBytes = 3;
// Room for any encoding's bytes as UTF-8 (4 bytes for one at worst).
constexpr size_t kGrowthPerByte = 4, kSpareBytes = 16;

iconv_t OpenToUtf8(const std::string& encoding) { return ::iconv_open("UTF-8", encoding.c_str()); }

// UTF-16 steps over a bad unit, every other encoding over a byte.
size_t UnitOf(const std::string& encoding) {
    return encoding.size() >= 6 && ::strncasecmp(encoding.c_str(), "utf-16", 6) == 0 ? 2 : 1;
}

}  // namespace

// Opens with the member encoding_, since the parameter has been moved from; this relies on
// encoding_ being declared before cd_.
Utf8Converter::Utf8Converter(std::string encoding)
    : encoding_(std::move(encoding)), cd_(OpenToUtf8(encoding_)), unit_(UnitOf(encoding_)) {}

Utf8Converter::~Utf8Converter() {
    if (cd_ != iconv_t(-1)) ::iconv_close(cd_);
}

bool Utf8Converter::Known(const std::string& encoding) {
    const iconv_t cd = OpenToUtf8(encoding);
    if (cd == iconv_t(-1)) return false;
    ::iconv_close(cd);
    return true;
}

std::string Utf8Converter::Problem() const {
    return cd_ == iconv_t(-1) ? "cannot read the text as " + encoding_ : std::string();
}

void Utf8Converter::Feed(const char* bytes, size_t count, std::string* out) {
    if (carried_.empty()) return Convert(bytes, count, false, out);
    // Moved out first, because Convert() assigns carried_ while its input still points into the
    // joined bytes.
    std::string joined = std::move(carried_);
    carried_.clear();
    joined.append(bytes, count);
    Convert(joined.data(), joined.size(), false, out);
}

void Utf8Converter::End(std::string* out) {
    const std::string rest = std::move(carried_);
    carried_.clear();
    Convert(rest.data(), rest.size(), true, out);
    if (cd_ == iconv_t(-1)) return;
    // A stateful encoding's closing shift.
    const size_t used = out->size();
    out->resize(used + kSpareBytes);
    char* to = out->data() + used;
    size_t room = kSpareBytes;
    ::iconv(cd_, nullptr, nullptr, &to, &room);
    out->resize(out->size() - room);
}

void Utf8Converter::Convert(const char* bytes, size_t count, bool last, std::string* out) {
    if (cd_ == iconv_t(-1)) return;
    size_t used = out->size();
    out->resize(used + count * kGrowthPerByte + kSpareBytes);
    char* from = const_cast<char*>(bytes);
    size_t left = count;
    while (left > 0) {
        // Computed anew each round, as a resize may move the string's storage.
        char* to = out->data() + used;
        size_t room = out->size() - used;
        const size_t done = ::iconv(cd_, &from, &left, &to, &room);
        // Saved at once, before another call can change errno.
        const int error = errno;
        used = out->size() - room;
        if (done != size_t(-1)) continue;
        // Also grows when a bad sequence leaves under 3 bytes of room, so that U+FFFD fits below.
        if (error == E2BIG || room < kReplacementBytes) {
            out->resize(out->size() + left * kGrowthPerByte + kSpareBytes);
            if (error == E2BIG) continue;
        }
        if (error == EINVAL && !last) break;  // a sequence cut by the piece's end waits for the next
        // Invalid, or cut by the end of the input: U+FFFD, one unit on.
        const size_t skip = std::min(left, unit_);
        from += skip;
        left -= skip;
        std::memcpy(out->data() + used, kReplacement, kReplacementBytes);
        used += kReplacementBytes;
    }
    carried_.assign(from, left);
    // Cuts off the room reserved above but not used.
    out->resize(used);
}

}  // namespace kvfd::sources
