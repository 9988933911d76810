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
// have repainted the control.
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
#include <unordered_map>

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
    // The pattern to mark and a number that changes whenever it does.
    struct CurrentPattern {
        std::shared_ptr<const logscan::Pattern> pattern;
        uint64_t generation = 0;
    };
    using PatternSource = std::function<CurrentPattern()>;
    // The file the control's offsets count in, from `base` on (the control
    // may hold a window of it); an empty path: the control's FileName from its start.
    struct ShownFile {
        std::string path;
        int64_t base = 0;
    };
    using FileSource = std::function<ShownFile()>;

    // `rules` may be null; both it and the control outlive the highlighter.
    Highlighter(kvhost::Control& control, logscan::HighlightRules* rules, PatternSource pattern,
                FileSource file = {});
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
        int32_t topLine = 0, topOffset = 0, totalBytes = 0, rows = 0, lastLine = 0;
        int32_t selFrom = 0, selTo = 0;  // the selection, its ends in order
        COLORREF textColour = 0;
        int hscroll = 0, tabs = 0;
        int16_t left = 0, top = 0, right = 0, bottom = 0;  // of the text rectangle
        uint64_t generation = 0;
        RECT Text() const { return {left, top, right, bottom}; }
        bool operator==(const ViewKey&) const = default;
    };
    static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool KeyOfView(ViewKey& key, int& lineHeight) const;
    void Recompute(const ViewKey& key, int lineHeight);
    // A line's highlighted byte ranges, before the selection is taken out.
    struct Span {
        size_t begin, end;
        std::optional<logscan::Rgb> tint;  // of the line
        bool match = false;                // in the match colour instead
    };
    struct LineDecor {
        ShownLine line;
        std::vector<Span> spans;
    };
    void Decorate(LineDecor& decor);
    void PlaceLine(const LineDecor& decor, int64_t offset, int y, int lineHeight, const TextMeasure& measure);
    void Paint() const;
    int32_t Number(const char* property) const;

    kvhost::Control& control_;
    HWND window_;
    logscan::HighlightRules* rules_;
    PatternSource pattern_;
    FileSource file_;
    WNDPROC original_ = nullptr;
    std::unique_ptr<logscan::LineMatcher> matcher_;
    ViewKey key_;
    bool keyValid_ = false;
    // The rows of the last view by their offsets, kept while the file and the
    // pattern are the same: a scroll decorates only the rows it brings in.
    std::unordered_map<int64_t, LineDecor> rows_;
    std::vector<HighlightBox> boxes_;
    // The bytes drawn again over boxes that touch, one draw for each run of them.
    struct TextRun {
        RECT rect{};
        std::string text;
    };
    std::vector<TextRun> runs_;
    std::vector<logscan::ByteRange> ranges_;  // kept from line to line
    int lineHeight_ = 0;
    int depth_ = 0;  // messages being handled: the highlights go on after the outermost
};
