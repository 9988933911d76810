// The results spool: the matching lines of a filter, one row each as
// "  1234: text" (the file's line number right-aligned in a width chosen at
// creation), in an unnamed temporary file the control opens by the path
// /proc/self/fd/N. The file has no name, so it is gone when the process ends
// however it ends. A map keeps each row's line number and offset.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filter_scan.h"
#include "row_table.h"

namespace logscan {

class ResultsSpool {
public:
    static constexpr int64_t kControlLimit = 0x7FFFFFFF;  // the largest file the control shows

    // In $TMPDIR (or /tmp), mode 0600; null with errno when it cannot be made.
    static std::unique_ptr<ResultsSpool> Create(unsigned numberWidth, int64_t maxBytes = kControlLimit);
    ~ResultsSpool();
    ResultsSpool(const ResultsSpool&) = delete;
    ResultsSpool& operator=(const ResultsSpool&) = delete;

    int Fd() const { return fd_; }
    std::string Path() const;  // /proc/self/fd/N

    // Adds the batch's rows (its text kept) until the next row would pass the
    // cap; false once the spool is full or a write failed. A scan given
    // RowPrefix() and RowSuffix() lays the rows out already.
    bool Append(const ScanBatch& batch);
    std::string RowPrefix() const { return std::string(numberWidth_, ' ') + ": "; }
    // Writes the lines' numbers into rows laid out with RowPrefix() and
    // RowSuffix() (any thread); false, with nothing written, when one is too
    // wide for the room (Append then lays that row out itself).
    bool NumberRows(std::span<const MatchedLine> lines, std::span<char> text) const;
    // Has a scan keep the text and lay its rows out for this spool, numbers
    // written by the workers. The spool must outlive the scan.
    void LayOutRowsOf(ScanOptions& options) const;
    static std::string RowSuffix() { return "\n"; }
    // Writes what is buffered; the file then holds every row counted.
    bool Flush();

    int64_t Rows() const { return rows_.Size(); }
    int64_t Bytes() const { return bytes_; }
    bool Full() const { return full_; }
    int WriteError() const { return writeError_; }
    const SpoolRow& Row(int64_t index) const { return rows_[index]; }
    // The first row whose line is at or after `line` (Rows() when none is).
    int64_t RowAtOrAfter(int64_t line) const;

private:
    bool AppendRow(const MatchedLine& line, std::string_view text);
    bool AppendLaidOut(const ScanBatch& batch);
    bool AppendNumbered(const ScanBatch& batch);
    bool WriteAll(const char* data, size_t size);

    ResultsSpool(int fd, unsigned numberWidth, int64_t maxBytes)
        : fd_(fd), numberWidth_(numberWidth), maxBytes_(maxBytes) {}

    int fd_;
    unsigned numberWidth_;
    int64_t maxBytes_;
    RowTable rows_;
    std::string buffer_;
    int64_t bytes_ = 0;  // rows counted, written or buffered
    bool full_ = false;
    int writeError_ = 0;
};

// The decimal digits of the largest line number of a file of `lines` lines.
unsigned NumberWidth(int64_t lines);

}  // namespace logscan
