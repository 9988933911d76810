// Highlighting on any KvFileDisplay: every match of the current pattern in
// the rows shown, and the tint of the rules' lines (ERROR, WARN, ...). The
// control's window is subclassed and the highlights painted after it paints,
// as programs on the original platform decorated a control; the rows'
// geometry comes from the control's properties, its font and its scroll bar,
// so a paint costs the rows shown, whatever the file's size. A highlighted
// piece of a line is filled with its colour and its text drawn again over
// it in the control's font and text colour, at the place the control drew
// it (one draw for each run of pieces that touch); the selection (the
// current hit) is left as the control inverted it. Painting twice gives the
// same pixels, so the highlights may be painted after any message that may
// have repainted the control. A row keeps where its pieces lie while the
// columns in view, the font and its part of the selection stay, so a scroll
// reads, matches and measures only the rows it brings in.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour.h"
#include "highlight_rules.h"
#include "kv16/user.h"
#include "kvhost/host.h"
#include "line_matcher.h"
#include "shown_lines.h"

// A highlighted piece of a row, in the control's client coordinates.
struct HighlightBox {
    RECT rect{};
    logscan::Rgb colour;
};

class TextMeasure;

// The colour of a match.
constexpr logscan::Rgb kMatchColour{255, 225, 60};

class Highlighter {
public:
    // The patterns whose matches are marked and a number that changes
    // whenever they do.
    struct CurrentPattern {
        std::vector<std::shared_ptr<const logscan::Pattern>> patterns;
        uint64_t generation = 0;
    };
    using PatternSource = std::function<CurrentPattern()>;
    // Where a row's text starts, for rows that carry more than the line (the
    // results view's "LINE: "); what comes before is neither matched nor tinted.
    using TextStart = std::function<size_t(std::string_view row)>;
    // The file the control's offsets count in, from `base` on (the control
    // may hold a window of it); an empty path: the control's FileName from its
    // start. While `version` (when not 0) stays, the file only grows: rows of
    // whole lines are kept across a reload.
    struct ShownFile {
        std::string path;
        int64_t base = 0;
        uint64_t version = 0;
        int fd = -1;  // open on that file: read there instead of opening it at each paint
    };
    using FileSource = std::function<ShownFile()>;

    // `rules` may be null; both it and the control outlive the highlighter.
    Highlighter(kvhost::Control& control, logscan::HighlightRules* rules, PatternSource pattern,
                TextStart textStart = {}, FileSource file = {});
    ~Highlighter();
    Highlighter(const Highlighter&) = delete;
    Highlighter& operator=(const Highlighter&) = delete;

    // Paints the highlights over what the control shows now (the viewer
    // calls it after it changed the view through properties, which the
    // control repaints without a message to its window).
    void Refresh();
    // What the last paint covered.
    const std::vector<HighlightBox>& Boxes() const { return boxes_; }

private:
    // What the boxes were worked out for: when it holds, they are painted again as they are.
    struct ViewKey {
        std::string file;
        int64_t base = 0;
        uint64_t version = 0;
        int fd = -1;
        int32_t topLine = 0, topOffset = 0, totalBytes = 0, rows = 0, lastLine = 0;
        int32_t selFrom = 0, selTo = 0;  // the selection, its ends in order
        COLORREF textColour = 0;
        HFONT font = 0;
        int hscroll = 0, tabs = 0, lineHeight = 0, columnWidth = 0;
        int16_t left = 0, top = 0, right = 0, bottom = 0;  // of the text rectangle
        uint64_t generation = 0, rulesGeneration = 0;
        RECT Text() const { return {left, top, right, bottom}; }
        bool operator==(const ViewKey&) const = default;
    };
    // What a row's pieces were placed for, besides its text.
    struct PlaceKey {
        HFONT font = 0;
        int hscroll = 0, tabs = 0, columnWidth = 0;
        int16_t left = 0, right = 0;
        int64_t selFrom = 0, selTo = 0;  // the selection within the row's text
        bool operator==(const PlaceKey&) const = default;
    };
    // A line's highlighted byte ranges, before the selection is taken out.
    struct Span {
        size_t begin, end;
        std::optional<logscan::Rgb> tint;  // of the line
        bool match = false;                // in the match colour instead
    };
    // A piece filled with its colour, and the bytes drawn again over pieces
    // that touch (one draw for each run of them); x in client coordinates.
    struct Piece {
        int16_t left, right;
        logscan::Rgb colour;
        size_t begin, end;  // its bytes
    };
    struct Run {
        int16_t left, right;
        size_t begin, end;
    };
    struct LineDecor {
        int64_t offset = 0;
        ShownLine line;
        std::vector<Span> spans;
        bool placed = false;
        PlaceKey placedFor;
        std::vector<Piece> pieces;
        std::vector<Run> runs;
        bool tabbed = false;  // drawn as runs, from their edges (tab stops count from there)
        int y = 0;
    };
    static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool KeyOfView(ViewKey& key) const;
    void Recompute(const ViewKey& key);
    void KeepWholeLinesOf(int32_t oldTotalBytes);
    void Decorate(LineDecor& decor);
    void MarkRanges(std::string_view text, size_t start);
    PlaceKey PlaceKeyOf(const LineDecor& decor) const;
    void PlaceLine(LineDecor& decor, const TextMeasure& measure);
    static size_t BytesToEdge(std::string_view t, size_t begin, size_t end, int width, const TextMeasure& measure);
    void Paint();
    HBRUSH BrushOf(logscan::Rgb colour);
    int32_t Number(const char* property) const;

    kvhost::Control& control_;
    HWND window_;
    logscan::HighlightRules* rules_;
    PatternSource pattern_;
    TextStart textStart_;
    FileSource file_;
    WNDPROC original_ = nullptr;
    std::vector<std::unique_ptr<logscan::LineMatcher>> matchers_;
    ViewKey key_;
    bool keyValid_ = false;
    // The rows of the last view in file order, kept while the file and the
    // patterns are the same: a scroll decorates only the rows it brings in.
    std::vector<LineDecor> rows_, nextRows_;
    std::vector<HighlightBox> boxes_;
    std::vector<logscan::ByteRange> ranges_, found_;  // kept from line to line
    std::vector<std::pair<COLORREF, HBRUSH>> brushes_;
    int depth_ = 0;  // messages being handled: the highlights go on after the outermost
};
