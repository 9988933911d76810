#include "escape_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace kvfd::sources {
namespace {

constexpr size_t kReadBytes = size_t(1) << 20;
constexpr char kEsc = '\x1b', kBel = '\a';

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
            state_ = c == '[' ? State::Csi : c == ']' ? State::Osc : State::Text;
            break;
        case State::Csi:
            if (CsiFinal(c)) state_ = State::Text;
            break;
        case State::Osc:
            if (c == kBel) state_ = State::Text;
            else if (c == kEsc) state_ = State::OscEscape;
            break;
        case State::OscEscape: state_ = c == '\\' ? State::Text : State::Osc; break;
        }
    }
    return at;
}

EscapeStripper::EscapeStripper(int input, int spoolFd, DiskMargin margin, Changed changed)
    : SpoolJob(std::move(changed)), input_(::fcntl(input, F_DUPFD_CLOEXEC, 0)), writer_(spoolFd, margin) {
    struct stat info {};
    if (input_ >= 0 && ::fstat(input_, &info) == 0) SetInputSize(uint64_t(info.st_size));
    Launch([this] { Run(); });
}

EscapeStripper::~EscapeStripper() {
    Stop();
    if (input_ >= 0) ::close(input_);
}

void EscapeStripper::Run() {
    if (input_ < 0) return Finish(SpoolState::Failed, "cannot read the file");
    std::vector<char> in(kReadBytes);
    std::string out;
    EscapeFilter filter;
    uint64_t at = 0;
    for (;;) {
        if (StopAsked()) return Finish(SpoolState::Cancelled, "stopped");
        const ssize_t n = ::pread(input_, in.data(), in.size(), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Finish(SpoolState::Failed, std::string("cannot read: ") + std::strerror(errno));
        if (n == 0) return Finish(SpoolState::Complete, "colour sequences hidden");
        at += uint64_t(n);
        out.clear();
        filter.Feed(in.data(), size_t(n), &out);
        if (!writer_.Append(out.data(), out.size())) return Finish(SpoolState::Stopped, writer_.Message());
        Report(writer_.Written(), at);
    }
}

}  // namespace kvfd::sources
