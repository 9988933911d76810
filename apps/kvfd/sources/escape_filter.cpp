/*
 * Feed() copies plain text in runs and leaves the bytes of sequences to SkipSequence(), a state
 * machine whose state outlives the call. "a ESC [ 3" followed by "1 m b" thus gives "a", then "b".
 * A filter serves one stream, fed in order.
 */
#include "escape_filter.h"

#include <cstring>
#include <string_view>

namespace kvfd::sources {
namespace {

constexpr char kEsc = '\x1b', kBel = '\a';

// Parameters such as digits and `;` lie below this range: ESC [ 3 1 m ends at `m`, 0x6D.
bool CsiFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

bool HasEscapeSequences(const char* bytes, size_t count) {
    return std::string_view(bytes, count).find("\x1b[") != std::string_view::npos;
}

void EscapeFilter::Feed(const char* bytes, size_t count, std::string* out) {
    size_t at = 0;
    while (at < count) {
        if (state_ == State::Text) {
            // Text runs to the next escape, found a vector at a time.
            const void* esc = std::memchr(bytes + at, kEsc, count - at);
            const size_t end = esc ? size_t(static_cast<const char*>(esc) - bytes) : count;
            out->append(bytes + at, end - at);
            if (!esc) return;
            state_ = State::Escape;
            at = end + 1;
        }
        at = SkipSequence(bytes, at, count);
    }
}

size_t EscapeFilter::SkipSequence(const char* bytes, size_t at, size_t count) {
    for (; at < count; ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        switch (state_) {
        case State::Text: return at;
        case State::Escape:
            // Any other byte completes a two-byte escape and is dropped with it.
            state_ = c == '[' ? State::Csi : c == ']' ? State::Osc : State::Text;
            break;
        case State::Csi:
            if (CsiFinal(c)) state_ = State::Text;
            break;
        case State::Osc:
            if (c == kBel) state_ = State::Text;
            else if (c == kEsc) state_ = State::OscEscape;
            break;
        // Inside an OSC, an ESC ends the sequence only together with a backslash.
        case State::OscEscape: state_ = c == '\\' ? State::Text : State::Osc; break;
        }
    }
    return at;
}

}  // namespace kvfd::sources
