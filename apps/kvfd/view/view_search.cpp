// The viewer's searches: forward through the control, backward by its own
// reads of the file, and what it shows of their outcome.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "backward_search.h"
#include "kv16/user.h"
#include "view_program.h"

namespace {

using kvhost::Value;

constexpr int32_t kRedrawOff = 0, kRedrawOn = -1;

// The viewer's own reads of the shown file, for the search backwards.
class FileReader {
public:
    explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    bool Ok() const { return fd_ >= 0; }
    size_t Read(int64_t offset, char* into, size_t size) const {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd_, into + got, size - got, off_t(offset) + off_t(got));
            if (n <= 0) break;
            got += size_t(n);
        }
        return got;
    }

private:
    int fd_;
};

}  // namespace

// Forward from the selection: past the start of a hit, so that the next one is found.
void ViewerProgram::FindNext(const std::string& text) {
    if (text.empty()) return ShowFindDialog();
    if (!loaded_) return;
    if (Number("SelLength") != 0 && !Set("SelStart", Number("SelStart") + 1, "Find next")) return;
    Set("FindString", text, "Find next");
    UpdateStatus();
}

// The control searches only forward: the viewer finds the hit before the
// selection itself, then has the control search from exactly there, which
// shows the hit as every forward search does.
void ViewerProgram::FindPrevious() {
    const std::string text = Text("FindString");
    if (text.empty()) return ShowFindDialog();
    if (!loaded_) return;
    const FileReader file(file_);
    const ReadAt read = [&file](int64_t offset, char* into, size_t size) { return file.Read(offset, into, size); };
    const BackwardMatch match = file.Ok() ? FindLastBefore(read, Number("TotalBytes"), text, Number("FindCase") != 0,
                                                           Number("SelStart"))
                                          : BackwardMatch{false, 0, true};
    if (match.readFailed) {
        message_ = "cannot read '" + file_ + "' to search backwards";
        std::fprintf(stderr, "kvfd: %s\n", message_.c_str());
        return UpdateStatus();
    }
    if (!match.found) return ShowNotFound(text);
    if (Set("TopByteOffset", int32_t(match.offset), "Find previous")) Set("FindString", text, "Find previous");
    UpdateStatus();
}

// The outcome of every search, whoever started it (F3, the prompt, the dialog).
void ViewerProgram::OnSearchComplete() {
    foundStart_ = -1;
    foundLine_ = 0;
    if (Number("SelLength") == 0) return ShowNotFound(Text("FindString"));
    message_.clear();
    foundStart_ = Number("SelStart");
    foundLine_ = LineHolding(foundStart_);
}

void ViewerProgram::ShowNotFound(const std::string& text) {
    message_ = "\"" + text + "\" not found";
    MessageBeep(UINT(-1));
    UpdateStatus();
}

// The control names the line of an offset as the top line that TopByteOffset
// puts there. It is asked with drawing held off, and the view and the
// selection are put back; the pending paint (a search's) is asked for again.
int32_t ViewerProgram::LineHolding(int32_t offset) {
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
