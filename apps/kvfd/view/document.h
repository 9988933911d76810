// One shown file: the control that shows it, its loading and reloading with
// the view kept, what has become of the file since (its stamp), the viewer's
// own reads of it for its scans, and the control's properties as the
// features use them. Errors go to the sink the program gives; the document
// writes no status itself.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "file_stamp.h"
#include "kv16/types.h"
#include "kvhost/host.h"
#include "positional_read.h"
#include "scan_result.h"
#include "sources/file_watch.h"
#include "status_note.h"
#include "view_rows.h"
#include "whole_file.h"

class Document {
public:
    // An error, with the text the status bar should show for it.
    using ErrorSink = std::function<void(const kvhost::PropError& error, const std::string& message)>;
    // The text of a long load's progress.
    using ProgressSink = std::function<void(const std::string& text)>;

    // What the program hears of the document: errors, a long load's progress,
    // and every load's end (failed or not), before the view is put back.
    struct Sinks {
        ErrorSink errors;
        ProgressSink progress;
        std::function<void()> loaded;
    };


    Document(kvhost::Control* control, Encoding encoding, Sinks sinks, WindowSizes sizes = {});
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& Path() const { return path_; }
    bool Loaded() const { return loaded_; }
    // Changes with every load but one of the same file that only grew (in
    // the same encoding): until it does, the bytes shown before stay as they were.
    uint64_t Version() const { return version_; }
    kvhost::Control& Control() const { return *control_; }
    HWND Window() const { return control_->Window(); }

    // The encoding the next loads take.
    void SetEncoding(Encoding encoding) { encoding_ = encoding; }
    // Sets FileName with the load's progress shown; false (reported) when it fails.
    bool Load(const std::string& path);
    enum class KeepView { Position, End };
    enum class Reloaded { Failed, AtPosition, AtEnd };
    // Loads the file again with the top line (or the last page) and the
    // selection kept where they still lie in the file.
    Reloaded Reload(KeepView keep);
    // The rows a followed reload moved instead of having them drawn again.
    int32_t RowsKeptAtLastReload() const { return rowsKept_; }

    // Looks at the file under the name: true when that is news since the last look.
    bool CheckFile();
    FileChange Change() const { return change_; }
    int64_t LoadedSize() const { return stamp_.size; }
    int64_t SizeNow() const { return sizeNow_; }
    // Whether `spacing` times the last load's time has passed since it ended.
    bool RestedAfterLoad(int spacing) const;

    // Runs `scan` over the file's bytes through one positional reader; a file
    // that cannot be opened is a failed read.
    ScanResult Scan(const std::function<ScanResult(const ReadAt& read, int64_t size)>& scan) const;

    // Lines from 1; past the end is the last page, as in pagers. A search then
    // starts there (TopByteOffset moves the selection to the line's start), and
    // after the end of the file it starts at the end. A line the count has not
    // reached yet is said so.
    StatusNote ShowLine(int64_t line);
    void ShowEnd();

    // ---- The whole file, of which the control may hold a window ----------------
    // Byte `offset` of the file at the top (the window moved there when
    // needed, and a followed tail left when it lies before it); false after
    // an error.
    bool ShowOffset(uint64_t offset, const std::string& what);
    uint64_t WindowStart() const { return shown_.start; }
    uint64_t FileSize() const { return whole_.IsOpen() ? whole_.Size() : uint64_t(Number("TotalBytes")); }
    // The line (1-based) of the file that holds `offset` of the control's
    // window; 0 while the count has not reached it.
    int64_t FileLineAt(int32_t offset) const;
    // The top line of the whole file (1-based; 0 while the count has not reached it).
    int64_t TopLine() const;
    // Lines of the whole file: counted so far, and whether the count is done.
    int64_t FileLines() const;
    bool LinesCounted() const;
    bool Windowed() const { return whole_.Windowed(); }
    // The descriptor held open on the file the control shows (-1: none).
    int HeldFd() const { return whole_.Fd(); }
    bool HoldsTail() const { return tail_; }
    int CountedPercent() const;
    // After a move of the view: the window moves when the view nears its edge.
    void KeepWindowAroundView();
    // The window moved on past its end, the view at `from` in it; false at the file's end.
    bool AdvanceWindow(uint64_t from);
    // While following only the file's end is held; leaving shows the whole again, the view kept.
    void HoldTail(bool tail);
    // The file watch has news (inotify, or the polling timer's tick).
    bool Watched();
    // From now on the file watch calls `wake` (on a thread of its own) when
    // it may have news, instead of being asked on a tick; see FileWatch.
    void WakeOnNews(std::function<void()> wake, unsigned spacingMs);
    // The transcript's `document.` lines of the whole file: TotalLines, TopLine, WindowStart.
    std::vector<std::string> DescribeLines() const;
    // The last whole page; the selection stays as it is. Gives the top line.
    int32_t ShowLastPage();
    int32_t VisibleRows() const;
    int32_t LastPageTop() const;
    // The line that holds `offset`, the view and the selection left as they are.
    int32_t LineHolding(int32_t offset);

    // The last search hit, whose line LineNumber (the search's start) is not.
    struct Hit {
        int32_t start = -1, line = 0;
    };
    const Hit& LastHit() const { return hit_; }
    void NoteHit(Hit hit) { hit_ = hit; }

    // While the viewer itself loads or moves the view (told apart from the user's moves).
    bool Repositioning() const { return repositioning_ > 0; }
    class MovingView {
    public:
        explicit MovingView(Document& d) : d_(d) { ++d_.repositioning_; }
        ~MovingView() { --d_.repositioning_; }
        MovingView(const MovingView&) = delete;
        MovingView& operator=(const MovingView&) = delete;

    private:
        Document& d_;
    };

    int32_t Number(const char* property) const;
    std::string Text(const char* property) const;
    // False after an error, which goes to the sink as "WHAT: TEXT (N)".
    bool Set(const char* property, const kvhost::Value& value, const std::string& what);
    bool Report(const kvhost::PropError& error, const std::string& what);

private:
    bool LoadControl(const std::string& what);
    ControlFrame Frame() const;
    std::string TailAsOf(const FileStamp& now, int64_t end) const;
    void PlaceWindow(uint64_t wanted);
    uint64_t TailSpan() const;
    bool MoveWindowTo(uint64_t top, bool keepSelection);

    kvhost::Control* control_;
    Encoding encoding_;
    Sinks sinks_;
    std::string path_;
    bool loaded_ = false;  // path_ is open in the control
    uint64_t version_ = 0;
    int32_t rowsKept_ = 0;
    Encoding loadedEncoding_ = Encoding::Detect;
    FileStamp stamp_;      // the file as the control indexed it
    FileChange change_ = FileChange::None;  // since then, as of the last look
    int64_t sizeNow_ = 0;
    DWORD lastLoadMs_ = 0, loadEndTick_ = 0;
    Hit hit_;
    int repositioning_ = 0;
    WindowSizes sizes_;
    WholeFile whole_;
    kvfd::sources::WindowSpan shown_;  // the window the control holds
    bool tail_ = false;    // following: the control holds the file's end
    uint64_t wanted_ = 0;  // the file's byte the next load shows
    uint64_t countedAtLook_ = 0;
    bool countRunningAtLook_ = false;
    std::unique_ptr<kvfd::sources::FileWatch> watch_;
    std::function<void()> wake_;  // given to each new watch
    unsigned wakeSpacingMs_ = 0;
};
