// The overview strip beside the control's vertical scroll bar: where the
// current pattern's matches (from an OverviewScan) and any other marked
// lines lie in the whole file, and the part in view; a click moves the view
// there (klogg's matches overview). A paint costs the strip's height and
// the buckets, whatever the file's size.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour.h"
#include "kv16/types.h"
#include "overview_scan.h"

template <class Owner>
class OwnedWindows;

// Lines the strip marks besides the matches (the pager's marks, say).
class OverviewLines {
public:
    virtual ~OverviewLines() = default;
    virtual std::vector<int64_t> Lines() const = 0;  // from 1
    virtual logscan::Rgb Colour() const = 0;
};

// The colour of a match in the strip.
constexpr logscan::Rgb kOverviewMatchColour{230, 140, 0};

class OverviewStrip {
public:
    static constexpr int16_t kWidth = 12;

    OverviewStrip() = default;
    OverviewStrip(const OverviewStrip&) = delete;
    OverviewStrip& operator=(const OverviewStrip&) = delete;
    ~OverviewStrip();

    // A child of `parent`; `onClick` gets the line under a click.
    bool Create(HWND parent, std::function<void(int64_t line)> onClick);
    HWND Window() const { return window_; }
    const OverviewScan& Scan() const { return scan_; }
    void StopScan() { scan_.Stop(); }
    // Scans for the pattern's matches again when it, or the file shown, has
    // changed since the last scan; true when a scan started.
    bool Watch(const std::string& file, const std::shared_ptr<const logscan::Pattern>& pattern, uint64_t generation,
               int64_t bytes, int64_t lines);
    // `source` outlives the strip.
    void AddLines(const OverviewLines* source) {
        sources_.push_back(source);
        shownLines_.emplace_back();
    }
    // Repaints when a source's lines are not those last shown (a mark set,
    // the marks of another file forgotten).
    void FollowLines();
    // The lines in view, drawn as a frame.
    void ShowView(int64_t topLine, int64_t rows, int64_t totalLines);
    void Repaint() const;
    // The line a point of the strip stands for.
    int64_t LineAt(int16_t y) const;

private:
    friend class OwnedWindows<OverviewStrip>;
    // The window's messages besides its paint; false for the default's.
    bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void Paint();
    int16_t YOf(int64_t line, int16_t height) const;

    HWND window_ = 0;
    OverviewScan scan_;
    std::vector<const OverviewLines*> sources_;
    std::vector<std::vector<int64_t>> shownLines_;  // each source's, as last asked for
    std::function<void(int64_t)> onClick_;
    int64_t topLine_ = 0, rows_ = 0, totalLines_ = 0;
    struct Scanned {
        std::string file;
        uint64_t generation = 0;
        int64_t bytes = 0, lines = 0;
        bool operator==(const Scanned&) const = default;
    } scanned_;
};
