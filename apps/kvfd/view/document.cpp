#include "document.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/user.h"
#include "load_progress.h"
#include "sources/background_turn.h"
#include "tail_repaint.h"
#include "view_rows.h"

namespace {

using kvhost::PropError;
using kvhost::Value;

constexpr int32_t kRedrawOff = 0, kRedrawOn = -1;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

Document::Document(kvhost::Control* control, Encoding encoding, Sinks sinks, WindowSizes sizes)
    : control_(control), encoding_(encoding), sinks_(std::move(sinks)), sizes_(sizes) {}

bool Document::Load(const std::string& path) {
    const kvfd::sources::ForegroundLoad foreground;  // the line count in the background starts after it
    const bool sameFile = path == path_ && whole_.Names(path);
    const bool grown = sameFile && change_ == FileChange::Grown;
    if (!grown) {
        if (!whole_.Open(path)) whole_.Close();  // the control says why
        watch_ = std::make_unique<kvfd::sources::FileWatch>(path);
        if (wake_) watch_->WakeOnNews(wake_, wakeSpacingMs_);
    } else {
        whole_.Grow();
    }
    if (!grown || !loaded_ || encoding_ != loadedEncoding_) ++version_;
    loadedEncoding_ = encoding_;
    path_ = path;
    UseEncoding(encoding_, path);
    const FileStamp before = StatFile(path);
    const DWORD start = GetTickCount();
    PropError err;
    change_ = FileChange::None;
    {
        // The caller shows the status once the view is where it wants it.
        const MovingView moving(*this);
        PlaceWindow(std::exchange(wanted_, 0));
        LoadProgress progress(BaseName(path), int64_t(whole_.IsOpen() ? whole_.Window().length : before.size),
                              sinks_.progress);
        err = control_->Set("FileName", Value(whole_.IsOpen() ? whole_.ControlName() : path));
        shown_ = whole_.Window();
    }
    loadEndTick_ = GetTickCount();
    lastLoadMs_ = loadEndTick_ - start;
    // What the control indexed: the file as it was when the load opened it, up
    // to the bytes it counted. A file changed during the load shows as changed
    // at the next look.
    stamp_ = before;
    const FileStamp after = StatFile(path);
    if (err.Ok()) {
        // A window that ends before the file's end was given all it asked for.
        const auto& window = whole_.Window();
        stamp_.size = whole_.IsOpen() && !window.toEnd ? int64_t(whole_.Size())
                                                       : int64_t(window.start) + Number("TotalBytes");
        if (after.inode == before.inode && after.device == before.device && after.size == stamp_.size)
            stamp_.mtimeNs = after.mtimeNs;
    }
    stamp_.tail = TailAsOf(after, stamp_.size);
    sizeNow_ = stamp_.size;
    loaded_ = err.Ok();
    if (sinks_.loaded) sinks_.loaded();
    if (loaded_) return true;
    // The plain reason where the platform gives one, else the control's.
    const std::string reason = LastOpenError();
    if (reason.empty()) Report(err, "cannot open '" + path + "'");
    else if (sinks_.errors) sinks_.errors(err, "cannot open '" + path + "': " + reason);
    return false;
}

Document::Reloaded Document::Reload(KeepView keep) {
    const int32_t top = Number("TopLineNumber"), selStart = Number("SelStart"), selLength = Number("SelLength");
    const Hit hit = hit_;
    hit_ = {};
    const MovingView moving(*this);
    const uint64_t before = WindowStart();
    const uint64_t wanted = keep == KeepView::End ? UINT64_MAX : before + uint64_t(std::max(Number("TopByteOffset"), 0));
    wanted_ = wanted;
    // Following, the rows that only move up are not drawn again.
    std::optional<TailRepaint> held =
        tail_ && keep == KeepView::End ? TailRepaint::Hold(*control_, Frame()) : std::nullopt;
    rowsKept_ = 0;
    if (!Load(path_)) return Reloaded::Failed;
    const int32_t topAfterLoad = Number("TopLineNumber");
    const auto showEnd = [&] {
        ShowLastPage();
        if (held) rowsKept_ = held->Finish(WindowStart() == before, topAfterLoad);
        return Reloaded::AtEnd;
    };
    if (WindowStart() != before || whole_.Windowed()) {
        // Offsets in the control moved with the window: the view and the
        // selection are put back by the file's offsets.
        if (keep == KeepView::End || wanted >= whole_.Size()) return showEnd();
        Set("TopByteOffset", int32_t(wanted - WindowStart()), "F5");
        const int64_t low = int64_t(before) + std::min<int64_t>(selStart, int64_t(selStart) + selLength) -
                            int64_t(WindowStart());
        if (selLength != 0 && low >= 0 && low + std::abs(selLength) <= Number("TotalBytes") &&
            Set("SelStart", int32_t(low + (selLength < 0 ? std::abs(selLength) : 0)), "F5") &&
            Set("SelLength", selLength, "F5"))
            hit_ = {int32_t(low), 0};
        return Reloaded::AtPosition;
    }
    // The selection stays where both its ends still lie in the file.
    const int64_t low = std::min<int64_t>(selStart, int64_t(selStart) + selLength);
    const int64_t high = std::max<int64_t>(selStart, int64_t(selStart) + selLength);
    if (selLength != 0 && low >= 0 && high <= Number("TotalBytes") && Set("SelStart", selStart, "F5") &&
        Set("SelLength", selLength, "F5"))
        hit_ = hit;
    if (keep == KeepView::End || top > Number("TotalLines")) return showEnd();
    Set("TopLineNumber", top, "F5");
    return Reloaded::AtPosition;
}

bool Document::CheckFile() {
    const FileStamp now = StatFile(path_);
    const FileChange change = CompareStamps(stamp_, now, TailAsOf(now, stamp_.size));
    // The count's progress is news too, up to its end (which may come after
    // its last bytes were counted).
    const kvfd::sources::IndexProgress counting = whole_.Counting();
    const bool countNews = counting.countedBytes != countedAtLook_ || counting.running != countRunningAtLook_;
    const bool news = change != change_ || now.size != sizeNow_ || countNews;
    countedAtLook_ = counting.countedBytes;
    countRunningAtLook_ = counting.running;
    change_ = change;
    sizeNow_ = now.size;
    return news;
}

// Read on the descriptor held open where the name still gives that file.
std::string Document::TailAsOf(const FileStamp& now, int64_t end) const {
    if (now.exists && whole_.Holds(now.device, now.inode)) return ReadTailAt(whole_.Fd(), end);
    return ReadTail(path_, end);
}

bool Document::RestedAfterLoad(int spacing) const {
    return GetTickCount() - loadEndTick_ >= DWORD(spacing) * lastLoadMs_;
}

ScanResult Document::Scan(const std::function<ScanResult(const ReadAt& read, int64_t size)>& scan) const {
    const PositionalFile file(whole_.IsOpen() ? "/proc/self/fd/" + std::to_string(whole_.Fd()) : path_);
    if (!file.Ok()) return ScanResult::ReadFailed();
    return scan(file.Reader(), int64_t(FileSize()));
}

StatusNote Document::ShowLine(int64_t line) {
    const int32_t total = Number("TotalLines");
    if (!loaded_ || total <= 0) return StatusNote::Keep();
    if (whole_.Windowed()) {
        const uint64_t wanted = uint64_t(std::max<int64_t>(line, 1) - 1);
        if (const auto start = whole_.LineStart(wanted)) {
            // As the control does, a line on the last page shows the last page.
            if (ShowOffset(*start, "Go to line " + std::to_string(line)) && whole_.Window().toEnd && Number("TopLineNumber") > LastPageTop())
                Set("TopLineNumber", LastPageTop(), "Go to line " + std::to_string(line));
        } else if (LinesCounted()) {
            ShowEnd();
        } else {
            return StatusNote::Say("line " + std::to_string(line) + " is past the " + std::to_string(FileLines()) +
                                   " lines counted so far");
        }
    } else if (line > total) {
        if (Set("TopByteOffset", Number("TotalBytes"), "Go to the end")) Set("TopLineNumber", LastPageTop(), "Go to the end");
    } else {
        const int32_t first = int32_t(std::max<int64_t>(line, 1));
        if (Set("TopLineNumber", first, "Go to line " + std::to_string(first)))
            Set("TopByteOffset", Number("TopByteOffset"), "Go to line " + std::to_string(first));
    }
    return StatusNote::Keep();
}

void Document::ShowEnd() {
    if (!loaded_ || Number("TotalLines") <= 0) return;
    if (whole_.Windowed() && !whole_.Window().toEnd) {
        const MovingView moving(*this);
        PlaceWindow(UINT64_MAX);
        LoadControl("Go to the end");
    }
    if (Set("TopByteOffset", Number("TotalBytes"), "Go to the end")) Set("TopLineNumber", LastPageTop(), "Go to the end");
}

// ---- The window ------------------------------------------------------------------

void Document::PlaceWindow(uint64_t wanted) {
    if (!whole_.IsOpen()) return;
    if (tail_) whole_.PlaceTail(TailSpan());
    else whole_.PlaceAround(std::min<uint64_t>(wanted, whole_.Size()), sizes_.view, sizes_.whole);
}

// Screens of the lines the control holds now (by their mean length) that a
// followed tail spans at most: from half of it on, the last page is whole.
uint64_t Document::TailSpan() const {
    constexpr uint64_t kTailScreens = 4;
    const int32_t lines = Number("TotalLines"), bytes = Number("TotalBytes");
    if (!loaded_ || lines <= 0 || bytes <= 0) return sizes_.tail;
    const uint64_t screens = kTailScreens * uint64_t(std::max(VisibleRows(), 1)) * (uint64_t(bytes) / uint64_t(lines) + 1);
    return std::min(sizes_.tail, std::max(sizes_.leastTail, screens));
}

// Gives the control the window as placed; the file's stamp stays the load's.
bool Document::LoadControl(const std::string& what) {
    const MovingView moving(*this);
    LoadProgress progress(BaseName(path_), int64_t(whole_.Window().length), sinks_.progress);
    const bool ok = Set("FileName", Value(whole_.ControlName()), what);
    shown_ = whole_.Window();
    loaded_ = ok;
    return ok;
}

// The window around `top`, the view at it; the selection goes with it
// where the new window holds it (a go-to leaves it at the top line's start).
bool Document::MoveWindowTo(uint64_t top, bool keepSelection) {
    const MovingView moving(*this);
    const int64_t selStart = int64_t(WindowStart()) + Number("SelStart"), selLength = Number("SelLength");
    PlaceWindow(top);
    const auto& placed = whole_.Window();
    if (placed.start != shown_.start || placed.toEnd != shown_.toEnd ||
        (!placed.toEnd && placed.length != shown_.length)) {
        const int32_t redraw = Number("SetRedraw");
        Set("SetRedraw", kRedrawOff, "SetRedraw");
        if (!LoadControl("the file's window")) return false;
        Set("SetRedraw", redraw != 0 ? kRedrawOn : kRedrawOff, "SetRedraw");
    }
    const int32_t at = int32_t(std::min<uint64_t>(top - std::min(top, WindowStart()), uint64_t(Number("TotalBytes"))));
    if (!Set("TopByteOffset", at, "Go to byte " + std::to_string(top))) return false;
    if (!keepSelection) return true;
    const int64_t held = selStart - int64_t(WindowStart());
    if (selLength != 0 && held >= 0 && held + selLength <= Number("TotalBytes")) {
        Set("SelStart", int32_t(held), "the file's window");
        Set("SelLength", int32_t(selLength), "the file's window");
    }
    return true;
}

// Inside the window this is a move as the user's; elsewhere the window
// moves (a followed tail is left for an offset before it).
bool Document::ShowOffset(uint64_t offset, const std::string& what) {
    if (!loaded_) return false;
    offset = std::min(offset, FileSize());
    if (tail_ && offset < WindowStart()) tail_ = false;
    if (offset >= WindowStart() && offset - WindowStart() <= uint64_t(Number("TotalBytes")))
        return Set("TopByteOffset", int32_t(offset - WindowStart()), what);
    return MoveWindowTo(offset, false);
}

void Document::KeepWindowAroundView() {
    if (!loaded_ || tail_ || !whole_.Windowed()) return;
    const uint64_t top = uint64_t(std::max(Number("TopByteOffset"), 0));
    if (kvfd::sources::NearWindowEdge(whole_.Window(), whole_.Size(), top, top))
        MoveWindowTo(WindowStart() + top, true);
}

// The window is asked for around a point a quarter span past `from`: it
// then starts at or before `from` and reaches at least half a span past it,
// even inside a line longer than the span.
bool Document::AdvanceWindow(uint64_t from) {
    if (!loaded_ || !whole_.Windowed() || whole_.Window().toEnd) return false;
    const uint64_t end = WindowStart() + uint64_t(Number("TotalBytes"));
    const MovingView moving(*this);
    PlaceWindow(from + sizes_.view / 4);
    if (whole_.Window().start > from || whole_.Window().start + whole_.Window().length <= end) return false;
    return LoadControl("Find next");
}

void Document::HoldTail(bool tail) {
    if (tail == tail_) return;
    const uint64_t top = WindowStart() + uint64_t(std::max(Number("TopByteOffset"), 0));
    tail_ = tail;
    if (!loaded_ || !whole_.IsOpen()) return;
    const MovingView moving(*this);
    PlaceWindow(top);
    if (whole_.Window().start == shown_.start && whole_.Window().toEnd == shown_.toEnd) return;
    if (!tail) MoveWindowTo(top, true);
    else if (LoadControl("Follow")) ShowLastPage();
}

bool Document::Watched() {
    if (!watch_ || watch_->Fd() < 0) return false;
    pollfd ready{watch_->Fd(), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) {
        watch_->Rearm();
        return false;
    }
    watch_->Check();
    return true;
}

void Document::WakeOnNews(std::function<void()> wake, unsigned spacingMs) {
    wake_ = std::move(wake);
    wakeSpacingMs_ = spacingMs;
    if (watch_) watch_->WakeOnNews(wake_, wakeSpacingMs_);
}

// The control cuts long lines into pieces of its own, so a line of the file
// is found by its offset, not by counting the control's lines.
int64_t Document::FileLineAt(int32_t offset) const {
    const auto line = whole_.LineOf(WindowStart() + uint64_t(std::max(offset, 0)));
    return line ? int64_t(*line) + 1 : 0;
}

int64_t Document::FileLines() const {
    if (!whole_.Windowed()) return Number("TotalLines");
    return int64_t(whole_.Counting().countedLines);
}

bool Document::LinesCounted() const { return !whole_.Windowed() || whole_.Counted(); }

int Document::CountedPercent() const {
    const auto p = whole_.Counting();
    return p.targetBytes == 0 ? 100 : int(p.countedBytes * 100 / std::max<uint64_t>(whole_.Size(), 1));
}

std::vector<std::string> Document::DescribeLines() const {
    const auto line = [](const char* name, int64_t value) {
        return "document." + std::string(name) + " = " + std::to_string(value);
    };
    return {line("TotalLines", FileLines()), line("TopLine", TopLine()), line("WindowStart", int64_t(WindowStart()))};
}

int64_t Document::TopLine() const {
    return Windowed() ? FileLineAt(Number("TopByteOffset")) : Number("TopLineNumber");
}

int32_t Document::ShowLastPage() {
    const MovingView moving(*this);
    if (Number("TotalLines") > 0) Set("TopLineNumber", LastPageTop(), "Follow");
    return Number("TopLineNumber");
}

int32_t Document::VisibleRows() const { return ::VisibleRows(control_->Window(), Frame()); }

ControlFrame Document::Frame() const { return ControlFrame{Number("BevelSize"), Number("BorderStyle")}; }

// The top line that shows the last line on the last whole row.
int32_t Document::LastPageTop() const {
    return std::max<int32_t>(1, Number("TotalLines") - std::max<int32_t>(VisibleRows(), 1) + 1);
}

// The control names the line of an offset as the top line that TopByteOffset
// puts there. It is asked with drawing held off, and the view and the
// selection are put back; the pending paint (a search's) is asked for again.
int32_t Document::LineHolding(int32_t offset) {
    const int32_t top = Number("TopLineNumber"), start = Number("SelStart"), length = Number("SelLength");
    const int32_t redraw = Number("SetRedraw");
    Set("SetRedraw", kRedrawOff, "SetRedraw");
    int32_t line = 0;
    if (Set("TopByteOffset", offset, "TopByteOffset")) line = Number("TopLineNumber");
    Set("TopLineNumber", top, "TopLineNumber");
    Set("SelStart", start, "SelStart");
    Set("SelLength", length, "SelLength");
    Set("SetRedraw", redraw != 0 ? kRedrawOn : kRedrawOff, "SetRedraw");
    InvalidateRect(control_->Window(), nullptr, FALSE16);
    return line;
}

int32_t Document::Number(const char* property) const {
    Value v;
    return control_ && control_->Get(property, &v).Ok() ? v.number : 0;
}

std::string Document::Text(const char* property) const {
    Value v;
    return control_ && control_->Get(property, &v).Ok() ? v.text : std::string();
}

bool Document::Set(const char* property, const Value& value, const std::string& what) {
    return Report(control_->Set(property, value), what);
}

bool Document::Report(const PropError& error, const std::string& what) {
    if (error.Ok()) return true;
    // The control's code goes to the transcript alone.
    if (sinks_.errors) sinks_.errors(error, what + ": " + error.text);
    return false;
}
