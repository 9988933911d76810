/*
 * Converts a file to UTF-8 with iconv, block by block, from `skip` to the end. Run() reads behind
 * the bytes carried over from the previous block, converts into an output buffer, appends that to
 * the writer and reports progress. The end is recognized by a read of zero bytes, which gives one
 * last pass for what is still carried. A stop request is looked at once per block.
 */
#include "transcoder.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kvfd::sources {
namespace {

constexpr size_t kInBytes = 256 * 1024;
constexpr size_t kOutBytes = 4 * kInBytes + 16;  // room for any encoding's bytes as UTF-8
constexpr char kReplacement[] = "\xEF\xBF\xBD";

iconv_t OpenToUtf8(const std::string& encoding) { return ::iconv_open("UTF-8", encoding.c_str()); }

// A unit of the encoding to step over a bad sequence by.
size_t UnitOf(const std::string& encoding) { return encoding.rfind("utf-16", 0) == 0 ? 2 : 1; }

}  // namespace

// The duplicate lets the caller close its own descriptor while the job runs. Both share one file
// offset, which is why Run() uses pread: it leaves that offset alone.
Transcoder::Transcoder(int input, std::string encoding, uint64_t skip, int spoolFd, DiskMargin margin,
                       Changed changed)
    : SpoolJob(std::move(changed)), input_(::fcntl(input, F_DUPFD_CLOEXEC, 0)), encoding_(std::move(encoding)),
      skip_(skip), writer_(spoolFd, margin) {
    struct stat info {};
    if (input_ >= 0 && ::fstat(input_, &info) == 0) SetInputSize(uint64_t(info.st_size));
    Launch([this] { Run(); });
}

Transcoder::~Transcoder() {
    Stop();
    if (input_ >= 0) ::close(input_);
}

bool Transcoder::Known(const std::string& encoding) {
    const iconv_t cd = OpenToUtf8(encoding);
    if (cd == iconv_t(-1)) return false;
    ::iconv_close(cd);
    return true;
}

void Transcoder::Run() {
    const iconv_t cd = OpenToUtf8(encoding_);
    if (input_ < 0 || cd == iconv_t(-1)) return Finish(SpoolState::Failed, "cannot read the text as " + encoding_);
    std::vector<char> in(kInBytes), out(kOutBytes);
    size_t carried = 0;  // the start of a sequence the last read cut
    uint64_t at = skip_;
    SpoolState state = SpoolState::Running;
    std::string message;
    while (state == SpoolState::Running) {
        if (StopAsked()) {
            state = SpoolState::Cancelled;
            message = "stopped";
            break;
        }
        const ssize_t n = ::pread(input_, in.data() + carried, in.size() - carried, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            state = SpoolState::Failed;
            message = std::string("cannot read: ") + std::strerror(errno);
            break;
        }
        at += uint64_t(n);
        // On this pass `left` is just the carried bytes, and a sequence still incomplete can no
        // longer be completed.
        const bool last = n == 0;
        char* from = in.data();
        size_t left = carried + size_t(n);
        char* to = out.data();
        size_t room = out.size();
        bool written = true;
        // Once an append is refused, `written` stays false and later flushes append nothing,
        // though they still reset the buffer.
        const auto flush = [&] {
            written = written && writer_.Append(out.data(), size_t(to - out.data()));
            to = out.data();
            room = out.size();
        };
        while (left > 0 && written) {
            // iconv moves from, left, to and room past what it converted even when it fails, so
            // each branch below resumes at the spot where it stopped.
            if (::iconv(cd, &from, &left, &to, &room) != size_t(-1)) continue;
            if (errno == E2BIG) {
                flush();
                continue;
            }
            // With UTF-16LE, a block ending in 3D D8, the first half of a surrogate pair, leaves 2
            // bytes; they move to the front and the next read lands at offset 2, behind them.
            if (errno == EINVAL && !last) break;  // a sequence cut by the read: carried over
            // Invalid, or cut by the end of the file: U+FFFD, one unit on.
            const size_t skip = std::min(left, UnitOf(encoding_));
            from += skip;
            left -= skip;
            std::memcpy(to, kReplacement, 3);
            to += 3;
            room -= 3;
        }
        std::memmove(in.data(), from, left);
        carried = left;
        if (last) ::iconv(cd, nullptr, nullptr, &to, &room);  // a stateful encoding's closing shift
        flush();
        if (!written) {
            state = SpoolState::Stopped;
            message = writer_.Message();
        }
        Report(writer_.Written(), at - skip_);
        // Checked after the final flush, so a refused last append ends as Stopped, not Complete.
        if (last && state == SpoolState::Running) {
            state = SpoolState::Complete;
            message = "converted from " + encoding_;
        }
    }
    ::iconv_close(cd);
    Finish(state, message);
}

}  // namespace kvfd::sources
