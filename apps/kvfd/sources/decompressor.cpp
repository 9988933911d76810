/*
 * Run() reads compressed bytes through Refill(), hands them to the format's decoder and appends
 * what comes out to the spool writer. consumed_ is at once the progress figure, the position of
 * the next read and the place named in messages, so it moves only by what the decoder took. An end
 * that comes from the input goes through End(), which lets the writer finish first; a cancel, a
 * failed append or a start that cannot work calls Finish() directly.
 */
#include "decompressor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kvfd::sources {
namespace {

constexpr size_t kInBytes = 256 * 1024;
constexpr size_t kOutBytes = size_t(1) << 20;

}  // namespace

// [begin, end) is what the decoder has not taken yet. Only a read of 0 bytes sets `ended`, not the
// size seen at the start.
struct Decompressor::Input {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kInBytes);
    size_t begin = 0, end = 0;
    bool ended = false;
    size_t Left() const { return end - begin; }
};

Decompressor::Decompressor(int input, Compression format, int spoolFd, DiskMargin margin, Changed changed,
                           std::unique_ptr<TextStage> stage)
    : SpoolJob(std::move(changed)), input_(::fcntl(input, F_DUPFD_CLOEXEC, 0)), format_(format),
      writer_(spoolFd, margin, std::move(stage)) {
    struct stat info {};
    if (input_ >= 0 && ::fstat(input_, &info) == 0 && S_ISREG(info.st_mode)) inputSize_ = uint64_t(info.st_size);
    SetInputSize(inputSize_);
    Launch([this] { Run(); });
}

Decompressor::~Decompressor() {
    // Stopped before the close and before the members go, since Run() uses input_ and writer_.
    Stop();
    if (input_ >= 0) ::close(input_);
}

// Called with nothing left in the buffer. The read is positional, so the file position shared with
// the caller's descriptor is neither used nor moved.
bool Decompressor::Refill(Input& in, std::string* message) {
    in.begin = in.end = 0;
    for (;;) {
        const ssize_t n = ::pread(input_, in.bytes.data(), in.bytes.size(), off_t(consumed_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *message = StoppedAt("cannot read", std::strerror(errno));
            return false;
        }
        in.end = size_t(n);
        in.ended = n == 0;
        return true;
    }
}

std::string Decompressor::StoppedAt(const char* what, const std::string& why) const {
    std::string text = std::string(CompressionName(format_)) + " " + what + ": " + why + "; stopped at byte " +
                       std::to_string(consumed_);
    if (inputSize_ > 0) text += " of " + std::to_string(inputSize_);
    return text + ", " + std::to_string(writer_.Written()) + " bytes decompressed";
}

// What was decompressed stays, a corrupt or truncated input's too.
void Decompressor::End(SpoolState state, const std::string& message) {
    // A writer that cannot finish overrides the state passed in, even Complete.
    if (!writer_.EndOfInput()) return Finish(SpoolState::Stopped, writer_.Message());
    Report(writer_.Written(), consumed_);
    Finish(state, message);
}

void Decompressor::Run() {
    const std::unique_ptr<Decoder> decoder = MakeDecoder(format_);
    if (input_ < 0 || !decoder) return Finish(SpoolState::Failed, "cannot decompress: no input or format");
    if (const std::string problem = writer_.StageProblem(); !problem.empty())
        return Finish(SpoolState::Failed, problem);
    Input in;
    std::vector<uint8_t> out(kOutBytes);
    bool streamEnded = false;
    std::string message;
    for (;;) {
        if (StopAsked()) return Finish(SpoolState::Cancelled, "stopped");
        if (in.Left() == 0 && !in.ended && !Refill(in, &message)) return End(SpoolState::Failed, message);
        // The file may end only right after a whole stream. With two gzip members, the first
        // StreamEnd finds bytes left and readies the decoder again; after the second, a read of 0
        // bytes completes the job.
        if (streamEnded) {
            if (in.Left() == 0 && in.ended) return End(SpoolState::Complete, "decompressed");
            if (in.Left() == 0) continue;
            decoder->NextStream();  // another stream follows
            streamEnded = false;
        }
        const DecodeStep step = decoder->Decode(in.bytes.data() + in.begin, in.Left(), out.data(), out.size(), in.ended);
        in.begin += step.consumed;
        consumed_ += step.consumed;
        // Written before the result is looked at, so that what a failing step still produced is
        // kept.
        if (step.produced > 0 && !writer_.Append(out.data(), step.produced))
            return Finish(SpoolState::Stopped, writer_.Message());
        Report(writer_.Written(), consumed_);
        if (step.result == DecodeStep::Result::Error)
            return End(SpoolState::Failed, StoppedAt("data is corrupt", step.error));
        streamEnded = step.result == DecodeStep::Result::StreamEnd;
        // A step that gave output goes round again even at the end of the file, as the decoder may
        // hold more than fitted in `out`; only one that moved nothing means truncation.
        if (!streamEnded && step.consumed == 0 && step.produced == 0 && in.ended)
            return End(SpoolState::Failed, StoppedAt("data is truncated", "the file ends inside a stream"));
    }
}

}  // namespace kvfd::sources
