#include "document.h"

#include <algorithm>
#include <filesystem>

#include "kv16/kernel.h"
#include "kv16/user.h"
#include "load_progress.h"
#include "view_rows.h"

namespace {

using kvhost::PropError;
using kvhost::Value;

constexpr int32_t kRedrawOff = 0, kRedrawOn = -1;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

Document::Document(kvhost::Control* control, Encoding encoding, Sinks sinks)
    : control_(control), encoding_(encoding), sinks_(std::move(sinks)) {}

bool Document::Load(const std::string& path) {
    path_ = path;
    UseEncoding(encoding_, path);
    const FileStamp before = StatFile(path);
    const DWORD start = GetTickCount();
    PropError err;
    change_ = FileChange::None;
    {
        // The caller shows the status once the view is where it wants it.
        const MovingView moving(*this);
        LoadProgress progress(BaseName(path), before.size, sinks_.progress);
        err = control_->Set("FileName", Value(path));
    }
    loadEndTick_ = GetTickCount();
    lastLoadMs_ = loadEndTick_ - start;
    // What the control indexed: the file as it was when the load opened it, up
    // to the bytes it counted. A file changed during the load shows as changed
    // at the next look.
    stamp_ = before;
    const FileStamp after = StatFile(path);
    if (err.Ok()) {
        stamp_.size = Number("TotalBytes");
        if (after.inode == before.inode && after.device == before.device && after.size == stamp_.size)
            stamp_.mtimeNs = after.mtimeNs;
    }
    stamp_.tail = ReadTail(path, stamp_.size);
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
    if (!Load(path_)) return Reloaded::Failed;
    // The selection stays where both its ends still lie in the file.
    const int64_t low = std::min<int64_t>(selStart, int64_t(selStart) + selLength);
    const int64_t high = std::max<int64_t>(selStart, int64_t(selStart) + selLength);
    if (selLength != 0 && low >= 0 && high <= Number("TotalBytes") && Set("SelStart", selStart, "F5") &&
        Set("SelLength", selLength, "F5"))
        hit_ = hit;
    if (keep == KeepView::End || top > Number("TotalLines")) {
        ShowLastPage();
        return Reloaded::AtEnd;
    }
    Set("TopLineNumber", top, "F5");
    return Reloaded::AtPosition;
}

bool Document::CheckFile() {
    const FileStamp now = StatFile(path_);
    const FileChange change = CompareStamps(stamp_, now, ReadTail(path_, stamp_.size));
    const bool news = change != change_ || now.size != sizeNow_;
    change_ = change;
    sizeNow_ = now.size;
    return news;
}

bool Document::RestedAfterLoad(int spacing) const {
    return GetTickCount() - loadEndTick_ >= DWORD(spacing) * lastLoadMs_;
}

ScanResult Document::Scan(const std::function<ScanResult(const ReadAt& read, int64_t size)>& scan) const {
    const PositionalFile file(path_);
    if (!file.Ok()) return ScanResult::ReadFailed();
    return scan(file.Reader(), Number("TotalBytes"));
}

void Document::ShowLine(int64_t line) {
    const int32_t total = Number("TotalLines");
    if (!loaded_ || total <= 0) return;
    if (line > total) {
        if (Set("TopByteOffset", Number("TotalBytes"), "Go to the end")) Set("TopLineNumber", LastPageTop(), "Go to the end");
    } else {
        const int32_t first = int32_t(std::max<int64_t>(line, 1));
        if (Set("TopLineNumber", first, "Go to line " + std::to_string(first)))
            Set("TopByteOffset", Number("TopByteOffset"), "Go to line " + std::to_string(first));
    }
}

int32_t Document::ShowLastPage() {
    const MovingView moving(*this);
    if (Number("TotalLines") > 0) Set("TopLineNumber", LastPageTop(), "Follow");
    return Number("TopLineNumber");
}

int32_t Document::VisibleRows() const {
    return ::VisibleRows(control_->Window(), ControlFrame{Number("BevelSize"), Number("BorderStyle")});
}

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
