#include "highlighter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "kv16/gdi.h"
#include "kv16/user.h"
#include "view_rows.h"
#include "viewer_window.h"

namespace {

// A colour of the control's: an RGB value, or 0x80000000 + a system colour's index.
COLORREF ResolvedColour(int32_t hostColour) {
    const uint32_t value = uint32_t(hostColour);
    return (value & 0x80000000u) != 0 ? GetSysColor(int(value & 0xFF)) : COLORREF(value & 0xFFFFFF);
}
// Bytes a column can take at most (a character of UTF-8): past the bytes of
// the columns in view, a line is taken to reach the right edge.
constexpr size_t kMostBytesPerColumn = 4;

std::map<HWND, Highlighter*>& Highlighters() {
    static std::map<HWND, Highlighter*> all;
    return all;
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
                         FileSource file)
    : control_(control), window_(control.Window()), rules_(rules), pattern_(std::move(pattern)),
      file_(std::move(file)) {
    Highlighters()[window_] = this;
    original_ = SubclassWindow(window_, &Highlighter::Procedure);
}

Highlighter::~Highlighter() {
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
    int lineHeight = 0;
    if (!KeyOfView(key, lineHeight)) {
        boxes_.clear();
        keyValid_ = false;
        return;
    }
    if (!keyValid_ || !(key == key_)) Recompute(key, lineHeight);
    Paint();
}

bool Highlighter::KeyOfView(ViewKey& key, int& lineHeight) const {
    kvhost::Value file;
    if (!control_.Get("FileName", &file).Ok() || file.text.empty()) return false;
    const TextArea area = TextAreaOf(window_, ControlFrame{Number("BevelSize"), Number("BorderStyle")});
    if (area.lineHeight <= 0 || area.text.bottom <= area.text.top) return false;
    const int32_t total = Number("TotalLines"), maxLine = Number("MaxLine");
    key.file = file.text;
    if (const ShownFile shown = file_ ? file_() : ShownFile{}; !shown.path.empty()) {
        key.file = shown.path;
        key.base = shown.base;
    }
    key.topLine = Number("TopLineNumber");
    key.topOffset = Number("TopByteOffset");
    key.totalBytes = Number("TotalBytes");
    key.rows = (area.text.bottom - area.text.top) / area.lineHeight;
    key.lastLine = maxLine != 0 ? std::min(maxLine, total) : total;
    key.hscroll = GetScrollPos(window_, SB_HORZ) * area.columnWidth;
    key.tabs = Number("ExpandTabs");
    key.left = area.text.left;
    key.top = area.text.top;
    key.right = area.text.right;
    key.bottom = area.text.bottom;
    key.generation = pattern_ ? pattern_().generation : 0;
    const int32_t selStart = Number("SelStart"), selEnd = selStart + Number("SelLength");
    key.selFrom = std::min(selStart, selEnd);
    key.selTo = std::max(selStart, selEnd);
    key.textColour = ResolvedColour(Number("TextColor"));
    lineHeight = area.lineHeight;
    return total > 0;
}

void Highlighter::Recompute(const ViewKey& key, int lineHeight) {
    const bool sameText = keyValid_ && key.generation == key_.generation && key.file == key_.file && key.base == key_.base &&
                          key.totalBytes == key_.totalBytes && matcher_ != nullptr;
    if (!sameText) {
        const CurrentPattern current = pattern_ ? pattern_() : CurrentPattern{};
        matcher_ = current.pattern ? std::make_unique<logscan::LineMatcher>(current.pattern) : nullptr;
        rows_.clear();
    }
    key_ = key;
    keyValid_ = true;
    boxes_.clear();
    runs_.clear();
    // Line 0 (an empty row) is drawn on the first row when it is the top line.
    const int firstRow = key.topLine == 0 ? 1 : 0;
    const int rows = std::clamp(key.lastLine - std::max(key.topLine, 1) + 1, 0, key.rows - firstRow);
    const TextMeasure measure(window_, HFONT(SendMessage(window_, WM_GETFONT, 0, 0)), key.tabs);
    std::unordered_map<int64_t, LineDecor> kept;
    int fd = -1;
    int64_t offset = key.topOffset;
    for (int row = 0; row < rows && offset >= 0 && offset < key.totalBytes; ++row) {
        LineDecor decor;
        if (const auto it = rows_.find(offset); it != rows_.end()) {
            decor = std::move(it->second);
        } else {
            if (fd < 0 && (fd = ::open(key.file.c_str(), O_RDONLY | O_CLOEXEC)) < 0) break;
            if (!ReadShownLine(fd, key.base + offset, key.base + key.totalBytes, decor.line)) break;
            if (decor.line.next >= 0) decor.line.next -= key.base;
            Decorate(decor);
        }
        PlaceLine(decor, offset, key.top + (firstRow + row) * lineHeight, lineHeight, measure);
        const int64_t next = decor.line.next;
        kept.emplace(offset, std::move(decor));
        offset = next;
    }
    if (fd >= 0) ::close(fd);
    rows_ = std::move(kept);
}

// A tinted line is highlighted all along its text, split where matches
// lie; another only where its matches lie.
void Highlighter::Decorate(LineDecor& decor) {
    const std::string_view t = decor.line.text;
    const std::optional<logscan::Rgb> tint = rules_ ? rules_->ColourOf(t) : std::nullopt;
    size_t at = 0;
    if (matcher_) {
        matcher_->Ranges(t, ranges_);
        for (const logscan::ByteRange& r : ranges_) {
            if (tint && r.begin > at) decor.spans.push_back({at, r.begin, tint, false});
            decor.spans.push_back({r.begin, r.end, tint, true});
            at = r.end;
        }
    }
    if (tint && at < t.size()) decor.spans.push_back({at, t.size(), tint, false});
}

// The spans in view as boxes, the selection left out of them.
void Highlighter::PlaceLine(const LineDecor& decor, int64_t offset, int y, int lineHeight, const TextMeasure& measure) {
    const std::string_view t = decor.line.text;
    const RECT text = key_.Text();
    const int columnWidth = std::max(1, measure.Width("0"));
    const size_t bytesInView = kMostBytesPerColumn * size_t((key_.hscroll + text.right - text.left) / columnWidth + 1);
    const int lineLeft = text.left - key_.hscroll;
    const bool tabbed = key_.tabs != 0 && std::memchr(t.data(), '\t', t.size()) != nullptr;
    size_t measuredTo = 0;
    int measuredX = lineLeft;
    // x of a byte of the line; without tabs measured on from the last one.
    const auto xOf = [&](size_t byte) {
        measuredX = tabbed ? lineLeft + measure.Width(t.substr(0, byte))
                           : measuredX + measure.Width(t.substr(measuredTo, byte - measuredTo));
        measuredTo = byte;
        return measuredX;
    };
    const int64_t selFrom = std::clamp<int64_t>(key_.selFrom - offset, 0, int64_t(t.size()));
    const int64_t selTo = std::clamp<int64_t>(key_.selTo - offset, 0, int64_t(t.size()));
    const auto place = [&](size_t begin, size_t end, const Span& span) {
        if (begin >= end) return;
        const int x0 = xOf(begin), x1 = xOf(end);
        if (x1 <= text.left || x0 >= text.right) return;
        const RECT r{int16_t(x0), int16_t(y), int16_t(std::min<int>(x1, 0x7FFF)), int16_t(y + lineHeight)};
        boxes_.push_back({r, span.match ? kMatchColour : *span.tint});
        if (!runs_.empty() && runs_.back().rect.top == r.top && runs_.back().rect.right == r.left) {
            runs_.back().rect.right = r.right;
            runs_.back().text.append(t.substr(begin, end - begin));
        } else {
            runs_.push_back({r, std::string(t.substr(begin, end - begin))});
        }
    };
    for (const Span& s : decor.spans) {
        if (s.begin >= bytesInView) break;
        const size_t end = std::min(s.end, bytesInView);
        place(s.begin, std::min<size_t>(end, size_t(std::max<int64_t>(selFrom, int64_t(s.begin)))), s);
        place(std::max<size_t>(s.begin, size_t(selTo)), end, s);
        if (measuredX >= text.right) break;
    }
}

void Highlighter::Paint() const {
    if (boxes_.empty()) return;
    const HDC dc = GetDC(window_);
    const RECT text = key_.Text();
    const HRGN clip = CreateRectRgnIndirect(&text);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    const HGDIOBJ oldFont = SelectObject(dc, HGDIOBJ(SendMessage(window_, WM_GETFONT, 0, 0)));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, key_.textColour);
    const DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), int16_t(key_.tabs & 0xFF), 0, 0, 0};
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | (key_.tabs != 0 ? DT_EXPANDTABS : 0);
    for (const HighlightBox& b : boxes_) FillSolid(dc, b.rect, RGB(b.colour.red, b.colour.green, b.colour.blue));
    for (const TextRun& run : runs_) {
        RECT at = run.rect;
        at.right = text.right;
        DrawTextEx(dc, run.text.data(), int16_t(std::min<size_t>(run.text.size(), 0x7FFF)), &at, format, &params);
    }

    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    SelectClipRgn(dc, 0);
    ReleaseDC(window_, dc);
}
