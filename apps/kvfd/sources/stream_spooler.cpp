/*
 * Moves bytes from a descriptor that may stay quiet for long into a SpoolWriter. The constructor
 * launches Run(), which sleeps in poll on the input and the wake descriptor together and calls
 * ReadSome() when the input has something to tell. The state ReadSome() returns drives the loop:
 * Running goes round again, another one ends it and reaches Finish() with its message.
 */
#include "stream_spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kvfd::sources {
namespace {

constexpr size_t kReadBytes = size_t(1) << 20;

}  // namespace

StreamSpooler::StreamSpooler(int input, int spoolFd, DiskMargin margin, Changed changed,
                             std::unique_ptr<TextStage> stage)
    : SpoolJob(std::move(changed)), input_(input), writer_(spoolFd, margin, std::move(stage)) {
    // Launched from the body, once input_, writer_ and consumed_ are initialized, since Run() uses
    // them.
    Launch([this] { Run(); });
}

StreamSpooler::~StreamSpooler() {
    // Comes before the close: a descriptor number closed while Run() still polls it could be
    // reused for another file.
    Stop();
    ::close(input_);
}

int StreamSpooler::OpenStream(const char* path, std::string* error) {
    // Non-blocking: a FIFO's open would wait for a writer otherwise.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && error) *error = std::strerror(errno);
    return fd;
}

void StreamSpooler::Run() {
    std::vector<char> buffer(kReadBytes);
    // A stage that cannot work sets Failed here, so the loop is not entered and the input stays
    // unread.
    std::string message = writer_.StageProblem();
    SpoolState state = message.empty() ? SpoolState::Running : SpoolState::Failed;
    while (state == SpoolState::Running) {
        pollfd waits[2] = {{input_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || StopAsked()) {
            state = StopAsked() ? SpoolState::Cancelled : SpoolState::Failed;
            message = StopAsked() ? "stopped" : std::strerror(errno);
            break;
        }
        // Read only once poll says so: a FIFO that never had a writer reads as ended.
        if (waits[0].revents != 0) state = ReadSome(buffer.data(), buffer.size(), &message);
    }
    Finish(state, message);
}

SpoolState StreamSpooler::ReadSome(char* buffer, size_t size, std::string* message) {
    const ssize_t n = ::read(input_, buffer, size);
    if (n < 0) {
        // Nothing to read after all, which a non-blocking input reports as EAGAIN: back to poll.
        if (errno == EINTR || errno == EAGAIN) return SpoolState::Running;
        *message = std::string("cannot read: ") + std::strerror(errno);
        return SpoolState::Failed;
    }
    if (n == 0) {
        const bool kept = writer_.EndOfInput();
        Report(writer_.Written(), consumed_);
        *message = kept ? "the pipe has closed" : writer_.Message();
        return kept ? SpoolState::Complete : SpoolState::Stopped;
    }
    // Counted before the append, so the report includes a piece the writer refuses.
    consumed_ += uint64_t(n);
    const bool kept = writer_.Append(buffer, size_t(n));
    Report(writer_.Written(), consumed_);
    if (kept) return SpoolState::Running;
    *message = writer_.Message();
    return SpoolState::Stopped;
}

}  // namespace kvfd::sources
