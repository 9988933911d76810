// Copies a file into a spool through a stage, on a thread of its own: the
// base of the transcoder and of the colour sequences' stripper. Progress
// counts the file's bytes read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "spool.h"
#include "spool_job.h"
#include "text_stage.h"

namespace kvfd::sources {

class StagedCopy : public SpoolJob {
public:
    ~StagedCopy() override;

protected:
    // Reads the open file `input` (duplicated) from `skip` on; Complete with
    // `done` once it has all been copied.
    StagedCopy(int input, uint64_t skip, std::unique_ptr<TextStage> stage, std::string done, int spoolFd,
               DiskMargin margin, Changed changed);

private:
    void Run();

    int input_;
    uint64_t skip_;
    std::string done_;
    SpoolWriter writer_;
};

}  // namespace kvfd::sources
