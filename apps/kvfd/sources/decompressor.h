// Decompresses a file into a spool on a thread of its own, with progress
// in compressed bytes. A corrupt or truncated input keeps what was
// decompressed and says where it stopped.
#pragma once
#include "compression.h"
#include "spool.h"
#include "spool_job.h"

namespace kvfd::sources {

class Decompressor : public SpoolJob {
public:
    // Reads the open file `input` (duplicated) from its start; what comes
    // out goes through `stage` where one is given.
    Decompressor(int input, Compression format, int spoolFd, DiskMargin margin = {}, Changed changed = nullptr,
                 std::unique_ptr<TextStage> stage = nullptr);
    ~Decompressor() override;

private:
    struct Input;
    void Run();
    bool Refill(Input& in, std::string* message);
    // Ends the job once what the stage holds is written.
    void End(SpoolState state, const std::string& message);
    std::string StoppedAt(const char* what, const std::string& why) const;

    int input_;
    Compression format_;
    SpoolWriter writer_;
    uint64_t consumed_ = 0, inputSize_ = 0;
};

}  // namespace kvfd::sources
