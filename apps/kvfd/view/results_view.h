// The results view (a filter): every line of the shown file that matches a
// pattern, one row each as "LINE: text", in a second control below the main
// one. The lines are found on worker threads into a spool file the viewer
// owns; the second control shows the spool and is loaded again as it grows,
// spaced so that the reloads (each indexes the whole spool) take a small
// part of the time. A file that grew is matched on from where the last scan
// ended.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "document.h"
#include "filter_job.h"
#include "line_query.h"
#include "pattern.h"
#include "results_spool.h"
#include "status_note.h"
#include "view_options.h"

// The pattern as the prompt reads it.
logscan::PatternSpec FilterSpec(const std::string& text, const PatternOptions& flags);
// The filter prompt's line, with how the pattern is read and the keys that change it.
std::string FilterPromptLine(const PatternOptions& flags, const std::string& answer);

class ResultsView {
public:
    // `spoolLimit`: the most bytes of results shown (the control's limit).
    explicit ResultsView(int64_t spoolLimit = logscan::ResultsSpool::kControlLimit) : spoolLimit_(spoolLimit) {}
    ~ResultsView();
    ResultsView(const ResultsView&) = delete;
    ResultsView& operator=(const ResultsView&) = delete;

    bool Open() const { return spool_ != nullptr; }
    bool Running() const { return running_; }

    // Matches `main`'s file from its start; the old results are dropped.
    // `growing`: a last line without its line feed is left for later (follow mode).
    // `typed` is in the code page shown when it was typed (`latin1`).
    StatusNote Start(const Document& main, Document& results, const logscan::PatternSpec& typed, bool growing);
    // A look at the running scan: the results control is loaded again when
    // due, and once more at the end.
    StatusNote Tick(Document& results);
    StatusNote Cancel(Document& results);
    void Close();
    // After every load of the main file: a file that only grew is matched on
    // from where the last scan ended, another is matched again from its start.
    StatusNote MainLoaded(const Document& main, Document& results, bool growing);
    // Until the scan's thread has ended (a Tick then shows the end).
    void WaitForScan();

    // The line of the file a results row (from 1) stands for; line 0 for none.
    struct Target {
        int64_t line = 0, offset = -1;
    };
    Target RowTarget(int64_t row) const;
    // Shows the row's line in `main`, selected whole.
    StatusNote Jump(Document& main, int64_t row) const;

    const logscan::PatternSpec& Spec() const { return spec_; }
    // The patterns of the filter, combined or one; null before a filter.
    // The generation changes with them.
    const std::shared_ptr<const logscan::LineQuery>& Query() const { return query_; }
    uint64_t Generation() const { return generation_; }
    // "Filter "P" (regex, match case): 12 lines, 40%"; empty when closed.
    std::string StatusPart() const;
    // Milliseconds from the start to the complete results shown; -1 before.
    int64_t CompletedMs() const { return completedMs_; }
    // Milliseconds from the start to the first rows shown; -1 before.
    int64_t FirstRowsMs() const { return firstRowsMs_; }

private:
    using Clock = std::chrono::steady_clock;

    StatusNote Restart(Document& results, bool growing);
    bool Recode();
    StatusNote Rescan(Document& results, bool growing);
    StatusNote Scan(Document& results, int64_t begin, int64_t firstLine, bool growing);
    void HeadStart(Document& results, logscan::FilterRequest& request);
    bool ReloadDue() const;
    void ShowRows(Document& results, int64_t rows);
    StatusNote Finish(Document& results, const logscan::FilterStatus& status);
    int64_t MsSince(Clock::time_point start) const;

    int64_t spoolLimit_;
    logscan::PatternSpec spec_;
    std::shared_ptr<const logscan::LineQuery> query_;
    uint64_t generation_ = 0;
    std::unique_ptr<logscan::ResultsSpool> spool_;
    std::unique_ptr<logscan::FilterJob> job_;  // declared after the spool, so it ends first
    std::string path_;
    FileStamp scanned_;  // the file as the last scan read it, up to its end
    int64_t resumeOffset_ = 0, resumeLine_ = 1;
    int64_t mainLines_ = 0;  // of the main file's last load: the width of the numbers
    bool running_ = false, cancelled_ = false, full_ = false;
    bool resumable_ = false;  // the last scan ended where a later one may go on
    bool rescan_ = false;     // the file was loaded again during the scan
    bool growing_ = false;
    int error_ = 0;
    int64_t rows_ = 0, shownRows_ = -1, done_ = 0, total_ = 0;
    int64_t scannedBefore_ = 0;  // bytes of the range the head start decided
    Clock::time_point started_{}, lastShown_{};
    Clock::duration lastShowTook_{};
    int64_t completedMs_ = -1, firstRowsMs_ = -1;
};
