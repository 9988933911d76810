// Copies a file into a spool through a stage, on a thread of its own: the
// base of the transcoder and of the colour sequences' stripper. Progress
// counts the file's bytes read.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "spool.h"
#include "spool_job.h"
#include "text_stage.h"

namespace kvfd::sources {

class StagedCopy : public SpoolJob {
public:
    ~StagedCopy() override;
    // Where the marks given (offsets of the file, in rising order) fell in
    // the spool, for those the copy has passed: the spool's size when the
    // file's bytes before the mark had been copied.
    std::vector<uint64_t> MarksPassed() const;

protected:
    // Reads the open file `input` (duplicated) from `skip` on; Complete with
    // `done` once it has all been copied.
    StagedCopy(int input, uint64_t skip, std::unique_ptr<TextStage> stage, std::string done, int spoolFd,
               DiskMargin margin, Changed changed, std::vector<uint64_t> marks = {});

private:
    void Run();
    // Copies bytes[0, count) read at `at`, noting the marks within them.
    bool Copy(const char* bytes, size_t count, uint64_t at);
    void PassMark();

    int input_;
    uint64_t skip_;
    std::string done_;
    SpoolWriter writer_;
    const std::vector<uint64_t> marks_;
    mutable std::mutex marksLock_;
    std::vector<uint64_t> passed_;
};

}  // namespace kvfd::sources
