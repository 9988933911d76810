/*
 * Reads a file from skip_ on and appends it to a spool through SpoolWriter, on the thread of
 * SpoolJob. Run reads a piece, Copy cuts it at the marks that fall in it, and PassMark notes the
 * spool's size at each.
 */
#include "staged_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kvfd::sources {
namespace {

constexpr size_t kReadBytes = 256 * 1024;

}  // namespace

StagedCopy::StagedCopy(int input, uint64_t skip, std::unique_ptr<TextStage> stage, std::string done, int spoolFd,
                       DiskMargin margin, Changed changed, std::vector<uint64_t> marks)
    : SpoolJob(std::move(changed)), input_(::fcntl(input, F_DUPFD_CLOEXEC, 0)), skip_(skip), done_(std::move(done)),
      writer_(spoolFd, margin, std::move(stage)), marks_(std::move(marks)) {
    struct stat info {};
    if (input_ >= 0 && ::fstat(input_, &info) == 0) SetInputSize(uint64_t(info.st_size));
    // Launched last, because Run uses the members at once from the other thread.
    Launch([this] { Run(); });
}

StagedCopy::~StagedCopy() {
    // The thread must have ended before input_ is closed and the members it uses are destroyed.
    Stop();
    if (input_ >= 0) ::close(input_);
}

void StagedCopy::Run() {
    if (input_ < 0) return Finish(SpoolState::Failed, "cannot read the file");
    if (const std::string problem = writer_.StageProblem(); !problem.empty())
        return Finish(SpoolState::Failed, problem);
    std::vector<char> in(kReadBytes);
    for (uint64_t at = skip_;;) {
        if (StopAsked()) return Finish(SpoolState::Cancelled, "stopped");
        const ssize_t n = ::pread(input_, in.data(), in.size(), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Finish(SpoolState::Failed, std::string("cannot read: ") + std::strerror(errno));
        // A read of 0 bytes is the end of the file and takes the same path: Copy can still pass a
        // mark at exactly this offset, then EndOfInput writes what the stage held.
        const bool kept = Copy(in.data(), size_t(n), at) && (n > 0 || writer_.EndOfInput());
        at += uint64_t(n);
        if (!kept) return Finish(SpoolState::Stopped, writer_.Message());
        // Marks past the end fall at the spool's end.
        while (n == 0 && MarksPassed().size() < marks_.size()) PassMark();
        Report(writer_.Written(), at);
        if (n == 0) return Finish(SpoolState::Complete, done_);
    }
}

bool StagedCopy::Copy(const char* bytes, size_t count, uint64_t at) {
    size_t done = 0;
    for (size_t next = MarksPassed().size(); next < marks_.size() && marks_[next] <= at + count; ++next) {
        // A mark before at, as one below skip_ can be, counts as at. For 500 bytes read at 1000
        // with marks 1200 and 1500, 200 bytes are appended, then 300, with a mark noted after each
        // and nothing left over.
        const size_t upTo = size_t(std::max(marks_[next], at) - at);
        if (!writer_.Append(bytes + done, upTo - done)) return false;
        done = upTo;
        PassMark();
    }
    return writer_.Append(bytes + done, count - done);
}

void StagedCopy::PassMark() {
    const std::lock_guard guard(marksLock_);
    passed_.push_back(writer_.Written());
}

std::vector<uint64_t> StagedCopy::MarksPassed() const {
    const std::lock_guard guard(marksLock_);
    return passed_;
}

}  // namespace kvfd::sources
