// Copies a pipe, standard input, a FIFO or a device into a spool on a thread
// of its own, so that nothing waits on an idle writer but that thread, and
// Stop() wakes it from its wait.
#pragma once
#include <string>

#include "spool.h"
#include "spool_job.h"

namespace kvfd::sources {

class StreamSpooler : public SpoolJob {
public:
    // Takes `input` over; Complete with "the pipe has closed" once its
    // writers are gone. What arrives goes through `stage` where one is given.
    StreamSpooler(int input, int spoolFd, DiskMargin margin = {}, Changed changed = nullptr,
                  std::unique_ptr<TextStage> stage = nullptr);
    ~StreamSpooler() override;

    // Opens a FIFO or device by name for reading without waiting for a
    // writer; -1 with a reason.
    static int OpenStream(const char* path, std::string* error);

private:
    void Run();
    // How the stream ended, or Running while it goes on.
    SpoolState ReadSome(char* buffer, size_t size, std::string* message);

    int input_;
    SpoolWriter writer_;
    uint64_t consumed_ = 0;
};

}  // namespace kvfd::sources
