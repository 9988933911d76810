/*
 * Turns batches of matching lines into numbered rows of a temporary file, with a table of where
 * each row came from. Append chooses among three ways in: rows already numbered are written as
 * they are, rows with blank room get their numbers put in, and bare text is formatted row by row
 * into a buffer. The first two write past that buffer, so they flush it first to keep the file in
 * row order. Reaching the cap or a failed write is remembered, and Append then refuses further
 * batches.
 */
#include "results_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace logscan {

// 999 gives 3 and 1000 gives 4; a count of zero or less gives 1.
unsigned NumberWidth(int64_t lines) {
    unsigned width = 1;
    for (int64_t n = std::max<int64_t>(lines, 1); n >= 10; n /= 10) ++width;
    return width;
}

std::unique_ptr<ResultsSpool> ResultsSpool::Create(unsigned numberWidth, int64_t maxBytes) {
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder) folder = "/tmp";
    const int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // The spool owns the descriptor from here and closes it when destroyed.
    return std::unique_ptr<ResultsSpool>(new ResultsSpool(fd, std::max(numberWidth, 1u), maxBytes));
}

ResultsSpool::~ResultsSpool() { close(fd_); }

// Names the descriptor of the process that opens it, so it works only within this process and
// while the spool lives.
std::string ResultsSpool::Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

bool ResultsSpool::AppendRow(const MatchedLine& line, std::string_view text) {
    char number[24];
    const auto printed = std::to_chars(number, number + sizeof number, line.number);
    const size_t digits = size_t(printed.ptr - number);
    const size_t pad = digits < numberWidth_ ? numberWidth_ - digits : 0;
    const int64_t rowBytes = int64_t(pad + digits + 2 + text.size() + 1);
    // Tested before anything is added, so the file never holds part of a row because of the cap.
    if (bytes_ + rowBytes > maxBytes_) return full_ = true, false;
    buffer_.append(pad, ' ');
    buffer_.append(number, digits);
    buffer_ += ": ";
    buffer_ += text;
    buffer_ += '\n';
    bytes_ += rowBytes;
    rows_.Append(line);
    return true;
}

// Rows laid out by the scan's workers get their numbers written into the
// blank room before ": " and go to the file from the batch itself. A number
// too wide for the room takes a row of its own.
bool ResultsSpool::AppendLaidOut(const ScanBatch& batch) {
    const size_t room = numberWidth_;
    // `at` is the start of the current row in the batch's text, and `runStart` that of the first
    // row not yet written. Neighbouring rows thus go out in one write.
    size_t at = 0, runStart = 0;
    const auto writeRun = [&] {
        // buffer_ may hold earlier rows, so it goes first. A failure here is kept in writeError_,
        // which Append checks before it returns.
        if (at > runStart && Flush()) WriteAll(batch.text.data() + runStart, at - runStart);
    };
    for (const MatchedLine& line : batch.lines) {
        const size_t rowBytes = room + 2 + size_t(line.length) + 1;
        char number[24];
        const auto printed = std::to_chars(number, number + sizeof number, line.number);
        const size_t digits = size_t(printed.ptr - number);
        if (digits > room) {
            writeRun();
            if (!AppendRow(line, std::string_view(batch.text.data() + at + room + 2, size_t(line.length))))
                return false;
            // The row went out through AppendRow, so the next run starts after its laid-out copy.
            runStart = at += rowBytes;
            continue;
        }
        if (bytes_ + int64_t(rowBytes) > maxBytes_) {
            full_ = true;
            break;
        }
        // Right-aligned: in a room of 6, the number 42 goes to bytes 4 and 5.
        std::memcpy(batch.text.data() + at + room - digits, number, digits);
        at += rowBytes;
        bytes_ += int64_t(rowBytes);
        rows_.Append(line);
    }
    writeRun();
    return !full_;
}

bool ResultsSpool::NumberRows(std::span<const MatchedLine> lines, std::span<char> text) const {
    const size_t room = numberWidth_;
    char number[24];
    // The numbers rise: the last is the widest.
    if (lines.empty()) return false;
    // Checked before the first number is written, so a refusal leaves the text untouched.
    if (std::to_chars(number, number + sizeof number, lines.back().number).ptr - number > ptrdiff_t(room)) return false;
    size_t at = 0;
    for (const MatchedLine& line : lines) {
        const auto printed = std::to_chars(number, number + sizeof number, line.number);
        const size_t digits = size_t(printed.ptr - number);
        std::memcpy(text.data() + at + room - digits, number, digits);
        // The step is the room, ": ", the text and the line feed; it must stay in agreement with
        // RowPrefix() and RowSuffix().
        at += room + 2 + size_t(line.length) + 1;
    }
    return true;
}

void ResultsSpool::LayOutRowsOf(ScanOptions& options) const {
    options.keepText = true;
    options.rowPrefix = RowPrefix();
    options.rowSuffix = RowSuffix();
    options.layOutRows = [this](std::span<const MatchedLine> lines, std::span<char> text) {
        return NumberRows(lines, text);
    };
}

// Rows numbered by the scan's workers go to the file as they are when all
// of them fit under the cap.
bool ResultsSpool::AppendNumbered(const ScanBatch& batch) {
    rows_.Append(batch.lines);
    bytes_ += int64_t(batch.text.size());
    if (Flush()) WriteAll(batch.text.data(), batch.text.size());
    return !writeError_;
}

bool ResultsSpool::Append(const ScanBatch& batch) {
    if (full_ || writeError_) return false;
    const bool laidOut = batch.prefixBytes == numberWidth_ + 2 && batch.suffixBytes == 1;
    bool more = true;
    // A batch that would pass the cap goes row by row through AppendLaidOut instead, which finds
    // the last row that fits.
    if (laidOut && batch.laidOut && bytes_ + int64_t(batch.text.size()) <= maxBytes_) {
        more = AppendNumbered(batch);
    } else if (laidOut) {
        more = AppendLaidOut(batch);
    } else {
        size_t textAt = 0;
        for (const MatchedLine& line : batch.lines) {
            textAt += batch.prefixBytes;
            if (!(more = AppendRow(line, std::string_view(batch.text.data() + textAt, size_t(line.length))))) break;
            textAt += size_t(line.length) + batch.suffixBytes;
        }
    }
    // Rows gather up to 1 MiB before a write, so a reader of the file needs a Flush() after the
    // last batch. It comes before the return so that its error counts in the result.
    if (buffer_.size() >= (size_t(1) << 20)) Flush();
    return more && !writeError_;
}

bool ResultsSpool::WriteAll(const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated.
        const ssize_t wrote = write(fd_, data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            writeError_ = errno;
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}

bool ResultsSpool::Flush() {
    if (!WriteAll(buffer_.data(), buffer_.size())) return false;
    buffer_.clear();
    return true;
}

int64_t ResultsSpool::RowAtOrAfter(int64_t line) const {
    return rows_.LowerBound(line);
}

}  // namespace logscan
