#include "results_view.h"

#include <algorithm>
#include <cstring>

#include "file_holes.h"
#include "file_stamp.h"
#include "shown_code.h"

namespace {

using namespace std::chrono_literals;

// The first rows show at once; later reloads wait until the rows have
// doubled (so all of them index at most twice the final spool), at least
// this long, and eight times as long as the last took (so that reloading
// takes at most a ninth of the time the view fills, a core the scan needs).
constexpr auto kMinReloadSpacing = 150ms;
constexpr int kReloadSpacing = 8;
constexpr size_t kLineReadBytes = size_t(64) << 10;
constexpr int64_t kHeadStartBytes = int64_t(1) << 20;

std::string HowRead(bool literal, bool ignoreCase) {
    return std::string(literal ? "text" : "regex") + ", " + (ignoreCase ? "any case" : "match case");
}

std::string Count(int64_t rows) { return std::to_string(rows) + (rows == 1 ? " line" : " lines"); }

}  // namespace

logscan::PatternSpec FilterSpec(const std::string& text, const PatternOptions& flags) {
    return TypedSpec(text, flags.literal, flags.ignoreCase);
}

std::string FilterPromptLine(const PatternOptions& flags, const std::string& answer) {
    return "Filter lines matching (" + HowRead(flags.literal, flags.ignoreCase) + "; Ctrl+R, Ctrl+A change it): " +
           answer + "_   (Enter: filter, Escape: cancel)";
}

ResultsView::~ResultsView() { Close(); }

void ResultsView::Close() {
    job_.reset();
    spool_.reset();
    running_ = false;
}

StatusNote ResultsView::Start(const Document& main, Document& results, const logscan::PatternSpec& typed,
                              bool growing) {
    const std::optional<logscan::PatternSpec> spec = InShownCode(typed);
    if (!spec) return StatusNote::Beep("not a pattern: it holds characters that Windows-1252 does not have");
    logscan::CompileError error;
    auto query = logscan::LineQuery::ParseFilter(*spec, error);
    if (!query)
        return StatusNote::Beep((error.inQuery ? "not a query: " : "not a pattern: ") + error.message + " (at byte " +
                                std::to_string(error.offset) + ")");
    spec_ = *spec;
    query_ = std::move(query);
    path_ = main.Path();
    mainLines_ = main.FileLines();
    return Restart(results, growing);
}

// A new spool, shown empty at once (the last results go), and a scan from the start.
StatusNote ResultsView::Restart(Document& results, bool growing) {
    Close();
    ++generation_;  // another spool, maybe under the same /proc/self/fd name
    spool_ = logscan::ResultsSpool::Create(logscan::NumberWidth(mainLines_), spoolLimit_);
    if (!spool_) return StatusNote::Warn(std::string("cannot make the results' spool: ") + std::strerror(errno));
    rows_ = 0;
    shownRows_ = -1;
    completedMs_ = firstRowsMs_ = -1;
    started_ = Clock::now();
    ShowRows(results, 0);
    return Scan(results, 0, 1, growing);
}

StatusNote ResultsView::Scan(Document& results, int64_t begin, int64_t firstLine, bool growing) {
    scanned_ = StatFile(path_);
    scanned_.tail = ReadTail(path_, scanned_.size);
    logscan::FilterRequest request;
    request.path = path_;
    request.query = query_;
    request.begin = begin;
    request.firstLine = firstLine;
    request.end = std::max(scanned_.size, begin);
    request.options.leavePartialLine = growing;
    request.holesOf = HolesOf;
    job_.reset();
    total_ = request.end - begin;
    HeadStart(results, request);
    scannedBefore_ = request.begin - begin;
    job_ = std::make_unique<logscan::FilterJob>(std::move(request), *spool_);
    running_ = true;
    rescan_ = cancelled_ = resumable_ = false;
    error_ = 0;
    done_ = scannedBefore_;
    growing_ = growing;
    return StatusNote::Keep();
}

// The first part of a long range is matched at once on one thread and its
// rows shown, so that they need not wait for the workers' first blocks; the
// workers go on from where it ended (its last line, cut by its end, left to them).
void ResultsView::HeadStart(Document& results, logscan::FilterRequest& request) {
    if (request.end - request.begin <= 2 * kHeadStartBytes) return;
    logscan::FilterRequest head = request;
    head.end = request.begin + kHeadStartBytes;
    head.options.leavePartialLine = true;
    head.options.threads = 1;
    head.options.blockBytes = size_t(kHeadStartBytes);
    logscan::FilterJob job(std::move(head), *spool_);
    job.Wait();
    const logscan::FilterStatus status = job.Poll();
    if (status.error || status.spoolFull) return;  // the workers' scan meets it again and tells
    request.begin = status.summary.resumeOffset;
    request.firstLine = status.summary.resumeLine;
    rows_ = status.rows;
    if (rows_ > 0) ShowRows(results, rows_);
}

StatusNote ResultsView::Tick(Document& results) {
    if (!running_) return StatusNote::Keep();
    const logscan::FilterStatus status = job_->Poll();
    rows_ = status.rows;
    done_ = scannedBefore_ + status.done;
    if (status.finished) return Finish(results, status);
    if (rows_ > std::max<int64_t>(shownRows_, 0) && ReloadDue()) ShowRows(results, rows_);
    return StatusNote::Keep();
}

bool ResultsView::ReloadDue() const {
    if (shownRows_ <= 0) return true;
    if (rows_ < 2 * shownRows_) return false;
    const Clock::time_point now = Clock::now();
    if (now - lastShown_ < std::max<Clock::duration>(kMinReloadSpacing, kReloadSpacing * lastShowTook_)) return false;
    // Not when the scan, at the pace it has gone, ends within the spacing:
    // the reload at the end would follow at once.
    if (done_ <= 0 || done_ >= total_) return true;
    return (now - started_) * double(total_ - done_) / double(done_) >= kMinReloadSpacing;
}

void ResultsView::ShowRows(Document& results, int64_t rows) {
    const Clock::time_point start = Clock::now();
    // With no rows shown there is no view to keep.
    if (shownRows_ <= 0 || !results.Loaded() || results.Path() != spool_->Path()) results.Load(spool_->Path());
    else results.Reload(Document::KeepView::Position);
    lastShown_ = Clock::now();
    lastShowTook_ = lastShown_ - start;
    shownRows_ = rows;
    if (firstRowsMs_ < 0 && rows > 0) firstRowsMs_ = MsSince(started_);
}

StatusNote ResultsView::Finish(Document& results, const logscan::FilterStatus& status) {
    running_ = false;
    full_ = status.spoolFull;
    cancelled_ = status.summary.cancelled && !full_;
    error_ = status.error;
    done_ = cancelled_ || error_ ? scannedBefore_ + status.done : total_;
    resumeOffset_ = status.summary.resumeOffset;
    resumeLine_ = status.summary.resumeLine;
    // A last line without its line feed that matched has its row: a scan
    // from its start would add it again.
    const bool partialRow = rows_ > 0 && job_->Row(rows_ - 1).offset >= resumeOffset_;
    resumable_ = !cancelled_ && !full_ && !error_ && !partialRow;
    ShowRows(results, rows_);
    if (!cancelled_) completedMs_ = MsSince(started_);
    if (error_) return StatusNote::Warn("the filter stopped: " + std::string(std::strerror(error_)));
    if (rescan_ && !cancelled_) return Rescan(results, growing_);
    return StatusNote::Keep();
}

StatusNote ResultsView::Cancel(Document& results) {
    if (!running_) return StatusNote::Keep();
    job_->Cancel();
    job_->Wait();
    return Finish(results, job_->Poll());
}

void ResultsView::WaitForScan() {
    if (job_) job_->Wait();
}

StatusNote ResultsView::MainLoaded(const Document& main, Document& results, bool growing) {
    if (!Open()) return StatusNote::Keep();
    mainLines_ = main.FileLines();
    const bool otherFile = main.Path() != path_;
    path_ = main.Path();
    if (Recode() || otherFile) return Restart(results, growing);
    return Rescan(results, growing);
}

// The file under the name against what the last scan read: what only grew
// is matched on from the last scan's end, anything else from the start.
StatusNote ResultsView::Rescan(Document& results, bool growing) {
    if (running_) {
        rescan_ = true;  // once this scan ends
        growing_ = growing;
        return StatusNote::Keep();
    }
    const FileChange change = CompareStamps(scanned_, StatFile(path_), ReadTail(path_, scanned_.size));
    if (change == FileChange::None) return StatusNote::Keep();
    if (change != FileChange::Grown || !resumable_) return Restart(results, growing);
    started_ = Clock::now();
    completedMs_ = -1;
    return Scan(results, resumeOffset_, resumeLine_, growing);
}

// The filter read again for the code page shown, when it can be; true when it changed.
bool ResultsView::Recode() {
    const std::optional<logscan::PatternSpec> spec = InShownCode(spec_);
    if (!spec || *spec == spec_) return false;
    logscan::CompileError error;
    auto query = logscan::LineQuery::ParseFilter(*spec, error);
    if (!query) return false;
    spec_ = *spec;
    query_ = std::move(query);
    return true;
}

ResultsView::Target ResultsView::RowTarget(int64_t row) const {
    if (!job_ || row < 1 || row > rows_) return {};
    const logscan::SpoolRow found = job_->Row(row - 1);
    return {found.line, found.offset};
}

// The view moves to the line and selects it whole, with its line feed.
StatusNote ResultsView::Jump(Document& main, int64_t row) const {
    const Target target = RowTarget(row);
    if (target.line == 0) return StatusNote::Keep();
    // Offsets and lines are the whole file's; the control may hold a window of it.
    const int64_t total = int64_t(main.FileSize());
    if ((main.LinesCounted() && target.line > main.FileLines()) || target.offset >= total) {
        main.ShowLine(target.line);
        return StatusNote::Say("line " + std::to_string(target.line) + " came after the load: F5 reloads");
    }
    const ScanResult feed = main.Scan([&](const ReadAt& read, int64_t) {
        std::string buffer(kLineReadBytes, '\0');
        for (int64_t at = target.offset; at < total;) {
            const size_t got = read(at, buffer.data(), size_t(std::min<int64_t>(total - at, int64_t(buffer.size()))));
            if (got == 0) return ScanResult::ReadFailed();
            if (const void* hit = std::memchr(buffer.data(), '\n', got))
                return ScanResult::FoundAt(at + (static_cast<const char*>(hit) - buffer.data()));
            at += int64_t(got);
        }
        return ScanResult::NotFound();
    });
    const int64_t end = feed.Found() ? feed.offset + 1 : total;
    const std::string what = "Result line " + std::to_string(target.line);
    if (main.Windowed()) main.ShowOffset(uint64_t(target.offset), what);
    else main.ShowLine(target.line);
    const int64_t start = target.offset - int64_t(main.WindowStart());
    if (start >= 0 && end - int64_t(main.WindowStart()) <= main.Number("TotalBytes") &&
        main.Set("SelStart", int32_t(start), what) && main.Set("SelLength", int32_t(end - target.offset), what))
        main.NoteHit({int32_t(start), int32_t(target.line)});
    return StatusNote::Say("");
}

std::string ResultsView::StatusPart() const {
    if (!Open()) return "";
    const int64_t percent = total_ > 0 ? done_ * 100 / total_ : 100;
    std::string text = "Filter \"" + spec_.text + "\" (" + HowRead(spec_.literal, spec_.ignoreCase) + "): " + Count(rows_);
    if (running_) return text + " so far, " + std::to_string(percent) + "% (Escape stops)";
    if (cancelled_) return text + ", stopped at " + std::to_string(percent) + "%";
    if (full_) return text + ", the first part: the results view holds " + std::to_string(spoolLimit_) + " bytes at most";
    return text;
}

int64_t ResultsView::MsSince(Clock::time_point start) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
