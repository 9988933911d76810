#include "highlighter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "kv16/gdi.h"
#include "kv16/user.h"
#include "view_rows.h"

namespace {

// A colour of the control's: an RGB value, or 0x80000000 + a system colour's index.
COLORREF ResolvedColour(int32_t hostColour) {
    const uint32_t value = uint32_t(hostColour);
    return (value & 0x80000000u) != 0 ? GetSysColor(int(value & 0xFF)) : COLORREF(value & 0xFFFFFF);
}
// Bytes a column can take at most (a character of UTF-8): past the bytes of
// the columns in view, a line is taken to reach the right edge.
constexpr size_t kMostBytesPerColumn = 4;

// Never destroyed: when the display goes, Xlib ends the process with exit(),
// and the host's exit handler destroys the windows after the statics are gone.
std::map<HWND, Highlighter*>& Highlighters() {
    static auto* all = new std::map<HWND, Highlighter*>;
    return *all;
}

Highlighter* Find(HWND hwnd) {
    const auto it = Highlighters().find(hwnd);
    return it == Highlighters().end() ? nullptr : it->second;
}

// Messages after which the control may have painted (itself, or through its
// repaint without a WM_PAINT): a mouse move only while it drags a selection.
bool MayHavePainted(HWND hwnd, UINT msg) {
    if (msg == WM_MOUSEMOVE) return GetCapture() == hwnd;
    for (UINT m : {WM_PAINT, WM_KEYDOWN, WM_VSCROLL, WM_HSCROLL, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_TIMER, WM_SIZE})
        if (msg == m) return true;
    return false;
}

}  // namespace

// Measures text as the control draws it, in a DC with its font.
class TextMeasure {
public:
    TextMeasure(HWND window, HFONT font, int tabs) : window_(window), dc_(GetDC(window)), tabs_(tabs) {
        old_ = SelectObject(dc_, font);
    }
    ~TextMeasure() {
        SelectObject(dc_, old_);
        ReleaseDC(window_, dc_);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    int Width(std::string_view text) const {
        if (text.empty()) return 0;
        RECT r{0, 0, 0x7FFF, 0x7FFF};
        const DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), int16_t(tabs_ & 0xFF), 0, 0, 0};
        const UINT format = DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | (tabs_ != 0 ? DT_EXPANDTABS : 0);
        DrawTextEx(dc_, text.data(), int16_t(std::min<size_t>(text.size(), 0x7FFF)), &r, format, &params);
        return r.right - r.left;
    }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
    int tabs_;
};


Highlighter::Highlighter(kvhost::Control& control, logscan::HighlightRules* rules, PatternSource pattern,
                         TextStart textStart, FileSource file)
    : control_(control), window_(control.Window()), rules_(rules), pattern_(std::move(pattern)),
      textStart_(std::move(textStart)), file_(std::move(file)) {
    Highlighters()[window_] = this;
    original_ = SubclassWindow(window_, &Highlighter::Procedure);
}

Highlighter::~Highlighter() {
    for (const auto& [colour, brush] : brushes_) DeleteObject(brush);
    if (Find(window_) != this) return;
    Highlighters().erase(window_);
    if (IsWindow(window_)) SubclassWindow(window_, original_);
}

LRESULT Highlighter::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Highlighter* h = Find(hwnd);
    if (!h) return DefWindowProc(hwnd, msg, wParam, lParam);
    const WNDPROC original = h->original_;
    if (msg == WM_NCDESTROY) Highlighters().erase(hwnd);
    ++h->depth_;
    const LRESULT result = CallWindowProc(original, hwnd, msg, wParam, lParam);
    if ((h = Find(hwnd)) == nullptr) return result;
    if (--h->depth_ == 0 && MayHavePainted(hwnd, msg)) h->Refresh();
    return result;
}

int32_t Highlighter::Number(const char* property) const {
    kvhost::Value v;
    return control_.Get(property, &v).Ok() ? v.number : 0;
}

void Highlighter::Refresh() {
    if (!IsWindowVisible(window_) || Number("SetRedraw") == 0) return;
    ViewKey key;
    if (!KeyOfView(key)) {
        boxes_.clear();
        rows_.clear();
        keyValid_ = false;
        return;
    }
    if (!keyValid_ || !(key == key_)) Recompute(key);
    Paint();
}

bool Highlighter::KeyOfView(ViewKey& key) const {
    kvhost::Value file;
    if (!control_.Get("FileName", &file).Ok() || file.text.empty()) return false;
    const TextArea area = TextAreaOf(window_, ControlFrame{Number("BevelSize"), Number("BorderStyle")});
    if (area.lineHeight <= 0 || area.text.bottom <= area.text.top) return false;
    const int32_t total = Number("TotalLines"), maxLine = Number("MaxLine");
    key.file = file.text;
    if (const ShownFile shown = file_ ? file_() : ShownFile{}; !shown.path.empty()) {
        key.file = shown.path;
        key.base = shown.base;
        key.version = shown.version;
        key.fd = shown.fd;
    } else {
        key.version = shown.version;
        key.fd = shown.fd;
    }
    key.topLine = Number("TopLineNumber");
    key.topOffset = Number("TopByteOffset");
    key.totalBytes = Number("TotalBytes");
    key.rows = (area.text.bottom - area.text.top) / area.lineHeight;
    key.lastLine = maxLine != 0 ? std::min(maxLine, total) : total;
    key.hscroll = GetScrollPos(window_, SB_HORZ) * area.columnWidth;
    key.tabs = Number("ExpandTabs");
    key.lineHeight = area.lineHeight;
    key.columnWidth = area.columnWidth;
    key.font = HFONT(SendMessage(window_, WM_GETFONT, 0, 0));
    key.left = area.text.left;
    key.top = area.text.top;
    key.right = area.text.right;
    key.bottom = area.text.bottom;
    key.generation = pattern_ ? pattern_().generation : 0;
    key.rulesGeneration = rules_ ? rules_->Generation() : 0;
    const int32_t selStart = Number("SelStart"), selEnd = selStart + Number("SelLength");
    key.selFrom = std::min(selStart, selEnd);
    key.selTo = std::max(selStart, selEnd);
    key.textColour = ResolvedColour(Number("TextColor"));
    return total > 0;
}

// The rows in view, in file order: a row kept from the last view is placed
// again only when the columns, the font or its part of the selection changed.
void Highlighter::Recompute(const ViewKey& key) {
    const bool sameFile = keyValid_ && key.generation == key_.generation &&
                          key.rulesGeneration == key_.rulesGeneration && key.file == key_.file &&
                          key.base == key_.base && key.version == key_.version;
    const bool grown = sameFile && key.version != 0 && key.totalBytes > key_.totalBytes;
    if (grown) {
        KeepWholeLinesOf(key_.totalBytes);
    } else if (!sameFile || key.totalBytes != key_.totalBytes) {
        const CurrentPattern current = pattern_ ? pattern_() : CurrentPattern{};
        matchers_.clear();
        for (const auto& pattern : current.patterns)
            if (pattern) matchers_.push_back(std::make_unique<logscan::LineMatcher>(pattern));
        rows_.clear();
    }
    key_ = key;
    keyValid_ = true;
    boxes_.clear();
    nextRows_.clear();
    // Line 0 (an empty row) is drawn on the first row when it is the top line.
    const int firstRow = key.topLine == 0 ? 1 : 0;
    const int rows = std::clamp(key.lastLine - std::max(key.topLine, 1) + 1, 0, key.rows - firstRow);
    std::optional<TextMeasure> measure;  // made for the first row placed afresh
    size_t kept = 0;
    int fd = key.fd;
    const bool opened = fd < 0;  // else the shown file's own descriptor, not closed here
    int64_t offset = key.topOffset;
    for (int row = 0; row < rows && offset >= 0 && offset < key.totalBytes; ++row) {
        while (kept < rows_.size() && rows_[kept].offset < offset) ++kept;
        LineDecor& decor = nextRows_.emplace_back();
        if (kept < rows_.size() && rows_[kept].offset == offset) {
            decor = std::move(rows_[kept++]);
        } else {
            decor.offset = offset;
            if ((fd < 0 && (fd = ::open(key.file.c_str(), O_RDONLY | O_CLOEXEC)) < 0) ||
                !ReadShownLine(fd, key.base + offset, key.base + key.totalBytes, decor.line)) {
                nextRows_.pop_back();
                break;
            }
            if (decor.line.next >= 0) decor.line.next -= key.base;
            Decorate(decor);
        }
        decor.y = key.top + (firstRow + row) * key.lineHeight;
        const PlaceKey placeKey = PlaceKeyOf(decor);
        if (!decor.placed || !(decor.placedFor == placeKey)) {
            if (!measure) measure.emplace(window_, key.font, key.tabs);
            decor.placedFor = placeKey;
            PlaceLine(decor, *measure);
            decor.placed = true;
        }
        for (const Piece& p : decor.pieces)
            boxes_.push_back({RECT{p.left, int16_t(decor.y), p.right, int16_t(decor.y + key.lineHeight)}, p.colour});
        offset = decor.line.next;
    }
    if (opened && fd >= 0) ::close(fd);
    std::swap(rows_, nextRows_);
}

// Appended bytes leave the lines before them as they were; the last one,
// which they may go on, is read again.
void Highlighter::KeepWholeLinesOf(int32_t oldTotalBytes) {
    std::erase_if(rows_, [oldTotalBytes](const LineDecor& d) { return d.line.next < 0 || d.line.next >= oldTotalBytes; });
}

// A tinted line is highlighted all along its text, split where matches
// lie; another only where its matches lie.
void Highlighter::Decorate(LineDecor& decor) {
    const std::string_view row = decor.line.text;
    const size_t start = textStart_ ? std::min(textStart_(row), row.size()) : 0;
    const std::string_view t = row.substr(start);
    const std::optional<logscan::Rgb> tint = rules_ ? rules_->ColourOf(t) : std::nullopt;
    MarkRanges(t, start);
    size_t at = start;
    for (const logscan::ByteRange& r : ranges_) {
        if (tint && r.begin > at) decor.spans.push_back({at, r.begin, tint, false});
        decor.spans.push_back({r.begin, r.end, tint, true});
        at = r.end;
    }
    if (tint && at < row.size()) decor.spans.push_back({at, row.size(), tint, false});
}

// The matches of every pattern in `text`, in order, those that overlap or
// touch joined, as offsets of the row (`text` starts at `start`).
void Highlighter::MarkRanges(std::string_view text, size_t start) {
    ranges_.clear();
    for (const auto& matcher : matchers_) {
        matcher->Ranges(text, found_);
        ranges_.insert(ranges_.end(), found_.begin(), found_.end());
    }
    if (matchers_.size() > 1) {
        std::sort(ranges_.begin(), ranges_.end(),
                  [](const logscan::ByteRange& a, const logscan::ByteRange& b) { return a.begin < b.begin; });
        size_t joined = 0;
        for (const logscan::ByteRange& r : ranges_) {
            if (joined > 0 && r.begin <= ranges_[joined - 1].end) ranges_[joined - 1].end = std::max(ranges_[joined - 1].end, r.end);
            else ranges_[joined++] = r;
        }
        ranges_.resize(joined);
    }
    for (logscan::ByteRange& r : ranges_) r = {r.begin + start, r.end + start};
}

Highlighter::PlaceKey Highlighter::PlaceKeyOf(const LineDecor& decor) const {
    const int64_t size = int64_t(decor.line.text.size());
    int64_t selFrom = std::clamp<int64_t>(key_.selFrom - decor.offset, 0, size);
    int64_t selTo = std::clamp<int64_t>(key_.selTo - decor.offset, 0, size);
    if (selFrom >= selTo) selFrom = selTo = 0;  // none of the selection on this row
    return {key_.font, key_.hscroll, key_.tabs, key_.columnWidth, key_.left, key_.right, selFrom, selTo};
}

// The spans in view as pieces, the selection left out of them.
void Highlighter::PlaceLine(LineDecor& decor, const TextMeasure& measure) {
    decor.pieces.clear();
    decor.runs.clear();
    const std::string_view t = decor.line.text;
    const RECT text = key_.Text();
    const int columnWidth = std::max(1, measure.Width("0"));
    const size_t bytesInView = kMostBytesPerColumn * size_t((key_.hscroll + text.right - text.left) / columnWidth + 1);
    const int lineLeft = text.left - key_.hscroll;
    const bool tabbed = key_.tabs != 0 && std::memchr(t.data(), '\t', t.size()) != nullptr;
    decor.tabbed = tabbed;
    size_t measuredTo = 0;
    int measuredX = lineLeft;
    // x of a byte of the line; without tabs measured on from the last one.
    const auto xOf = [&](size_t byte) {
        measuredX = tabbed ? lineLeft + measure.Width(t.substr(0, byte))
                           : measuredX + measure.Width(t.substr(measuredTo, byte - measuredTo));
        measuredTo = byte;
        return measuredX;
    };
    const int64_t selFrom = decor.placedFor.selFrom, selTo = decor.placedFor.selTo;
    const auto place = [&](size_t begin, size_t end, const Span& span) {
        if (begin >= end) return;
        const int x0 = xOf(begin);
        int x1 = xOf(end);
        if (x1 <= text.left || x0 >= text.right) return;
        if (x1 > text.right && !tabbed) {
            end = BytesToEdge(t, begin, end, text.right - x0, measure);
            x1 = x0 + measure.Width(t.substr(begin, end - begin));
        }
        const int16_t left = int16_t(x0), right = int16_t(std::min<int>(x1, 0x7FFF));
        decor.pieces.push_back({left, right, span.match ? kMatchColour : *span.tint, begin, end});
        if (!decor.runs.empty() && decor.runs.back().right == left && decor.runs.back().end == begin) {
            decor.runs.back().right = right;
            decor.runs.back().end = end;
        } else {
            decor.runs.push_back({left, right, begin, end});
        }
    };
    for (const Span& s : decor.spans) {
        if (s.begin >= bytesInView) break;
        const size_t end = std::min(s.end, bytesInView);
        if (selFrom < selTo) {
            place(s.begin, std::min<size_t>(end, size_t(std::max<int64_t>(selFrom, int64_t(s.begin)))), s);
            place(std::max<size_t>(s.begin, size_t(selTo)), end, s);
        } else {
            place(s.begin, end, s);
        }
        if (measuredX >= text.right) break;
    }
}

// The bytes of [begin, end) that reach `width` pixels, whole characters:
// what lies past the right edge is not drawn (a tinted line's piece would
// otherwise take all the bytes that could be in view).
size_t Highlighter::BytesToEdge(std::string_view t, size_t begin, size_t end, int width, const TextMeasure& measure) {
    const bool utf8 = GetACP() == CP_UTF8;
    size_t low = begin + 1, high = end;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        while (utf8 && middle > low && (static_cast<unsigned char>(t[middle]) & 0xC0) == 0x80) --middle;
        if (measure.Width(t.substr(begin, middle - begin)) >= width) high = middle;
        else low = middle + 1;
    }
    while (utf8 && low < end && (static_cast<unsigned char>(t[low]) & 0xC0) == 0x80) ++low;
    return low;
}

HBRUSH Highlighter::BrushOf(logscan::Rgb colour) {
    const COLORREF value = RGB(colour.red, colour.green, colour.blue);
    for (const auto& [made, brush] : brushes_)
        if (made == value) return brush;
    return brushes_.emplace_back(value, CreateSolidBrush(value)).second;
}

// A row without tabs takes one opaque text draw a piece: its fill and its
// bytes over it in one call. A row with tabs is filled, then its runs drawn
// (the tab stops count from each run's edge).
void Highlighter::Paint() {
    if (boxes_.empty()) return;
    const HDC dc = GetDC(window_);
    const RECT text = key_.Text();
    const HRGN clip = CreateRectRgnIndirect(&text);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    const HGDIOBJ oldFont = SelectObject(dc, HGDIOBJ(key_.font));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int16_t leading = int16_t(key_.lineHeight - tm.tmHeight);  // below the opaque cell of the text
    const int oldMode = SetBkMode(dc, OPAQUE);
    const COLORREF oldColour = SetTextColor(dc, key_.textColour), oldBack = GetBkColor(dc);
    const DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), int16_t(key_.tabs & 0xFF), 0, 0, 0};
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;
    for (const LineDecor& row : rows_) {
        const int16_t y = int16_t(row.y), bottom = int16_t(row.y + key_.lineHeight);
        if (row.tabbed) {
            for (const Piece& p : row.pieces) {
                const RECT box{p.left, y, p.right, bottom};
                FillRect(dc, &box, BrushOf(p.colour));
            }
            SetBkMode(dc, TRANSPARENT);
            for (const Run& run : row.runs) {
                RECT at{run.left, y, text.right, bottom};
                DrawTextEx(dc, row.line.text.data() + run.begin,
                           int16_t(std::min<size_t>(run.end - run.begin, 0x7FFF)), &at, format, &params);
            }
            SetBkMode(dc, OPAQUE);
            continue;
        }
        for (const Piece& p : row.pieces) {
            SetBkColor(dc, RGB(p.colour.red, p.colour.green, p.colour.blue));
            TextOut(dc, p.left, y, row.line.text.data() + p.begin, int16_t(std::min<size_t>(p.end - p.begin, 0x7FFF)));
            if (leading > 0) {
                const RECT strip{p.left, int16_t(bottom - leading), p.right, bottom};
                FillRect(dc, &strip, BrushOf(p.colour));
            }
        }
    }
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    SelectClipRgn(dc, 0);
    ReleaseDC(window_, dc);
}
