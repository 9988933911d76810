// The process's code page and the decoding of text bytes into the
// characters that are drawn.
#include <algorithm>
#include <cstring>

#include "gdi_text.h"

namespace kv16::gdi {
namespace {

UINT activeCodePage = kCodePageAnsi;

constexpr uint32_t kReplacement = 0xFFFD;
constexpr int kLongestTail = 3;  // continuation bytes after a lead, at most

bool IsContinuation(BYTE b) { return (b & 0xC0) == 0x80; }

// A lead byte's sequence length and the range its second byte must lie in,
// which rules out overlong forms, surrogates and values past U+10FFFF.
struct LeadRule {
    int length;
    BYTE low, high;
};

LeadRule RuleOf(BYTE lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

enum class Sequence { Whole, Broken, CutOff };
struct Decoded {
    uint32_t codePoint;
    int bytes;
    Sequence kind;
};

// The sequence at s[i]; a broken one takes one byte, one cut off by the end
// of the text all the bytes left.
Decoded DecodeAt(const BYTE* s, int n, int i) {
    const BYTE lead = s[i];
    if (lead < 0x80) return {lead, 1, Sequence::Whole};
    const LeadRule rule = RuleOf(lead);
    if (rule.length == 0) return {kReplacement, 1, Sequence::Broken};
    uint32_t codePoint = lead & (0x7Fu >> rule.length);
    for (int k = 1; k < rule.length; ++k) {
        if (i + k >= n) return {kReplacement, n - i, Sequence::CutOff};
        const BYTE b = s[i + k];
        const bool fits = k == 1 ? b >= rule.low && b <= rule.high : IsContinuation(b);
        if (!fits) return {kReplacement, 1, Sequence::Broken};
        codePoint = (codePoint << 6) | (b & 0x3Fu);
    }
    return {codePoint, rule.length, Sequence::Whole};
}

TextUnit Utf8Unit(const BYTE* s, int n, int i) {
    if (i == 0 && IsContinuation(s[0])) {
        // The rest of a character whose lead ended the previous piece.
        int tail = 1;
        while (tail < kLongestTail && tail < n && IsContinuation(s[tail])) ++tail;
        return {0, tail, false};
    }
    const Decoded d = DecodeAt(s, n, i);
    return {d.codePoint, d.bytes, true};
}

}  // namespace

TextUnit NextTextUnit(const char* text, int length, int at) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text);
    if (activeCodePage == CP_UTF8) return Utf8Unit(bytes, length, at);
    return {UnicodeOfAnsi(bytes[at]), 1, true};
}

}  // namespace kv16::gdi

UINT GetACP() { return kv16::gdi::activeCodePage; }

const char* AnsiNext(const char* current) {
    if (!current || !*current) return current;
    if (kv16::gdi::activeCodePage != CP_UTF8) return current + 1;
    const int available = int(strnlen(current, 4));
    return current + kv16::gdi::DecodeAt(reinterpret_cast<const BYTE*>(current), available, 0).bytes;
}

// The character before is the sequence of at most four bytes that ends at
// current, else the byte before it.
const char* AnsiPrev(const char* start, const char* current) {
    if (!start || !current || current <= start) return start;
    if (kv16::gdi::activeCodePage == CP_UTF8)
        for (const char* lead = current - 1; lead >= start && current - lead <= 4; --lead) {
            if (AnsiNext(lead) == current && current - lead > 1) return lead;
            if (!kv16::gdi::IsContinuation(BYTE(*lead))) break;
        }
    return current - 1;
}

int32_t Utf8ValidLength(const char* text, int32_t length, BOOL textGoesOn) {
    using kv16::gdi::Sequence;
    const auto* bytes = reinterpret_cast<const BYTE*>(text);
    const int n = std::max<int32_t>(length, 0);
    int i = 0;
    while (i < n) {
        const auto d = kv16::gdi::DecodeAt(bytes, n, i);
        if (d.kind == Sequence::Broken || (d.kind == Sequence::CutOff && !textGoesOn)) break;
        i += d.bytes;
    }
    return i;
}

BOOL SetActiveCodePage(UINT codePage) {
    if (codePage != kCodePageAnsi && codePage != CP_UTF8) return FALSE16;
    kv16::gdi::activeCodePage = codePage;
    return TRUE16;
}
