// Reloading with the view kept, the file's changes while it is shown, and
// follow mode. The control indexes a file once per FileName set, so every
// reload reads the whole file again; follow mode spaces its reloads by the
// time the last load took.
#include <algorithm>
#include <filesystem>

#include "common/encoding.h"
#include "kv16/kernel.h"
#include "kv16/user.h"
#include "load_progress.h"
#include "view_program.h"

namespace {

using kvhost::PropError;
using kvhost::Value;
using Clock = std::chrono::steady_clock;

// Follow mode spends at most about a quarter of the time loading.
constexpr int kFollowLoadSpacing = 3;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

const char* WhatHappened(FileChange change) {
    switch (change) {
    case FileChange::Shrunk: return "truncated";
    case FileChange::Replaced: return "replaced";
    case FileChange::Appeared: return "created";
    default: return "changed";
    }
}

// Marks the viewer's own loads and moves of the view while it lives, so
// they are told apart from the user's; they nest.
class Repositioning {
public:
    explicit Repositioning(FileWatch& watch) : flag_(watch.repositioning), outer_(flag_) { flag_ = true; }
    ~Repositioning() { flag_ = outer_; }
    Repositioning(const Repositioning&) = delete;
    Repositioning& operator=(const Repositioning&) = delete;

private:
    bool& flag_;
    const bool outer_;
};

}  // namespace

std::string DescribeChange(FileChange change, int64_t loadedSize, int64_t sizeNow, bool following) {
    switch (change) {
    case FileChange::None: return "";
    case FileChange::Grown:
        return following ? "" : "file has grown by " + std::to_string(sizeNow - loadedSize) + " bytes: F5 reloads, F follows";
    case FileChange::Shrunk: return "file was truncated to " + std::to_string(sizeNow) + " bytes: F5 reloads";
    case FileChange::Gone: return following ? "file is gone: waiting for it" : "file is gone";
    case FileChange::Appeared: return "file now exists: F5 loads it";
    default: return std::string("file was ") + WhatHappened(change) + ": F5 reloads";
    }
}

bool ViewerProgram::LoadFile(const std::string& path) {
    UseEncoding(options_.encoding, path);
    const FileStamp before = StatFile(path);
    const Clock::time_point start = Clock::now();
    PropError err;
    watch_.change = FileChange::None;
    {
        // The caller shows the status once the view is where it wants it.
        const Repositioning repositioning(watch_);
        LoadProgress progress(BaseName(path), before.size, [this](const std::string& text) { ShowProgress(text); });
        err = control_->Set("FileName", Value(path));
    }
    const Clock::time_point end = Clock::now();
    watch_.lastLoad = std::chrono::duration_cast<std::chrono::milliseconds>(end - start);
    watch_.nextFollowLoad = end + kFollowLoadSpacing * watch_.lastLoad;
    // What the control indexed: the file as it was when the load opened it, up
    // to the bytes it counted. A file changed during the load shows as changed
    // at the next poll.
    watch_.loaded = before;
    const FileStamp after = StatFile(path);
    if (err.Ok()) {
        watch_.loaded.size = Number("TotalBytes");
        if (after.inode == before.inode && after.device == before.device && after.size == watch_.loaded.size)
            watch_.loaded.mtimeNs = after.mtimeNs;
    }
    watch_.loaded.tail = ReadTail(path, watch_.loaded.size);
    watch_.sizeNow = watch_.loaded.size;
    loaded_ = err.Ok();
    const std::string name = loaded_ ? BaseName(path) : "no file";
    SetWindowText(form_->Window(), name.c_str());
    if (onTitle_) onTitle_("kvfd - " + name);
    if (loaded_) return true;
    const std::string reason = LastOpenError();
    Report(err, "cannot open '" + path + "'" + (reason.empty() ? "" : " (" + reason + ")"));
    return false;
}

// Called between the load's reads: only the status bar is painted and the
// front end shows the screen; nothing reaches the control.
void ViewerProgram::ShowProgress(const std::string& text) {
    status_.SetText(text);
    if (transcript_) transcript_->Line("status = " + kvhost::QuoteText(text));
    UpdateWindow(status_.Window());
    if (onBusy_) onBusy_();
}

void ViewerProgram::Reload(KeepView keep, const std::string& why) {
    const int32_t top = Number("TopLineNumber"), selStart = Number("SelStart"), selLength = Number("SelLength");
    const int32_t foundStart = foundStart_, foundLine = foundLine_;
    foundStart_ = -1;
    message_ = why;
    if (const Repositioning repositioning(watch_); LoadFile(file_)) {
        // The selection stays where both its ends still lie in the file.
        const int64_t low = std::min<int64_t>(selStart, int64_t(selStart) + selLength);
        const int64_t high = std::max<int64_t>(selStart, int64_t(selStart) + selLength);
        if (selLength != 0 && low >= 0 && high <= Number("TotalBytes") &&
            Set("SelStart", selStart, "F5") && Set("SelLength", selLength, "F5")) {
            foundStart_ = foundStart;
            foundLine_ = foundLine;
        }
        if (keep == KeepView::End || top > Number("TotalLines")) PinToEnd();
        else Set("TopLineNumber", top, "F5");
    }
    UpdateStatus();
}

// The last whole page; the selection stays as it is.
void ViewerProgram::PinToEnd() {
    const Repositioning repositioning(watch_);
    if (Number("TotalLines") > 0) Set("TopLineNumber", LastPageTop(), "Follow");
    watch_.pinnedTop = Number("TopLineNumber");
}

void ViewerProgram::PollFile() {
    // The Find dialog's loop runs inside a property set: no reload under it.
    if (file_.empty() || findOpen_) return;
    // Nor under a drag: the file stays until the button is released.
    const bool dragging = GetCapture() == control_->Window();
    const FileStamp now = StatFile(file_);
    const FileChange change = CompareStamps(watch_.loaded, now, ReadTail(file_, watch_.loaded.size));
    const bool news = change != watch_.change || now.size != watch_.sizeNow;
    watch_.change = change;
    watch_.sizeNow = now.size;
    const bool reload = watch_.following && !dragging && change != FileChange::None && change != FileChange::Gone &&
                        (change != FileChange::Grown || Clock::now() >= watch_.nextFollowLoad);
    if (reload)
        Reload(KeepView::End, change == FileChange::Grown
                                  ? ""
                                  : BaseName(file_) + " was " + WhatHappened(change) + ": reloaded from its start");
    else if (news)
        UpdateStatus();
}

// End pressed again at the end follows.
void ViewerProgram::NoteEndKey(const KeyPress& key) {
    if (!key.down) return;
    const bool end = !key.ctrl && !key.alt && key.virtualKey == VK_END;
    if (end && watch_.endPressed && !watch_.following) {
        status_.Post(kFollow);
        watch_.endPressed = false;
    } else {
        watch_.endPressed = end;
    }
}

void ViewerProgram::ToggleFollow() {
    if (watch_.following) StopFollowing("F");
    else StartFollowing();
    UpdateStatus();
}

void ViewerProgram::StartFollowing() {
    watch_.following = true;
    if (file_.empty()) return;
    const std::string note = "the view stays at the end while the file grows (scroll up or F to stop)";
    if (watch_.change != FileChange::None && watch_.change != FileChange::Gone) return Reload(KeepView::End, note);
    PinToEnd();
    message_ = note;
}

void ViewerProgram::StopFollowing(const std::string& why) {
    watch_.following = false;
    message_ = "Follow mode off (" + why + ")";
}

// Any move of the view above where the viewer put it ends follow mode:
// keys, the wheel, the scroll bar, a drag or a search.
void ViewerProgram::OnTopChanged() {
    if (!watch_.following || watch_.repositioning) return;
    const int32_t top = Number("TopLineNumber");
    if (top < watch_.pinnedTop) StopFollowing("scrolled up");
    else watch_.pinnedTop = top;
}

std::string ViewerProgram::FileStatus() const {
    const std::string change = DescribeChange(watch_.change, watch_.loaded.size, watch_.sizeNow, watch_.following);
    return std::string(watch_.following ? " | Following" : "") + (change.empty() ? "" : " | " + change);
}
