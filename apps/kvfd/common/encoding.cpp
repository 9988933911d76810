#include "common/encoding.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "kv16/gdi.h"

namespace {

constexpr size_t kSampleBytes = 64 * 1024;

// The sample's end may cut a sequence off when the file goes on.
bool LooksLikeUtf8(const std::vector<char>& sample, bool wholeFile) {
    if (std::none_of(sample.begin(), sample.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return false;
    const auto size = int32_t(sample.size());
    return Utf8ValidLength(sample.data(), size, wholeFile ? FALSE16 : TRUE16) == size;
}

}  // namespace

bool ParseEncoding(const std::string& text, Encoding* out) {
    if (text == "utf-8" || text == "utf8" || text == "UTF-8") *out = Encoding::Utf8;
    else if (text == "latin1" || text == "cp1252") *out = Encoding::Latin1;
    else if (text == "auto") *out = Encoding::Detect;
    else return false;
    return true;
}

const char* EncodingName(Encoding encoding) {
    return encoding == Encoding::Utf8 ? "utf-8" : encoding == Encoding::Latin1 ? "latin1" : "auto";
}

UINT CodePageFor(Encoding encoding, const std::string& path) {
    if (encoding != Encoding::Detect) return encoding == Encoding::Utf8 ? CP_UTF8 : kCodePageAnsi;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> sample(kSampleBytes);
    in.read(sample.data(), std::streamsize(sample.size()));
    sample.resize(size_t(in.gcount()));
    const bool wholeFile = in.eof();
    return LooksLikeUtf8(sample, wholeFile) ? CP_UTF8 : kCodePageAnsi;
}

void UseEncoding(Encoding encoding, const std::string& path) { SetActiveCodePage(CodePageFor(encoding, path)); }
