// A followed reload gives the control its file again, and the control then
// repaints every row, though most of them only move up by the lines that
// were appended. Around such a reload the control's drawing is held off;
// afterwards the rows that still show the same whole lines are moved on
// screen as the control's own scrolling moves them, and the control paints
// the rest (its paint is clipped to what is left invalid). The pixels are
// those of a full repaint, and the control's events come where they came.
#pragma once
#include <cstdint>
#include <optional>

#include "kvhost/host.h"
#include "view_rows.h"

class TailRepaint {
public:
    // Before the reload; nullopt when the rows on screen may not be the
    // control's own (a paint pending, a selection, drawing held off).
    static std::optional<TailRepaint> Hold(kvhost::Control& control, const ControlFrame& frame);
    TailRepaint(TailRepaint&& other) noexcept;
    TailRepaint& operator=(TailRepaint&&) = delete;
    // Without Finish (a failed reload): drawing is on again and all of it is
    // left to the next paint, as the load left it.
    ~TailRepaint();

    // After the reload and the move of the view: when the view moved the
    // control paints at once, as it does for a move, with only what changed
    // left to paint where the control's lines kept their numbers
    // (`sameStart`). Gives the rows kept.
    int32_t Finish(bool sameStart, int32_t topAfterLoad);

private:
    TailRepaint(kvhost::Control& control, const ControlFrame& frame) : control_(&control), frame_(frame) {}
    int32_t Number(const char* property) const;
    int32_t RowsToKeep(bool sameStart) const;
    void KeepRows(int32_t kept);

    kvhost::Control* control_;
    ControlFrame frame_;
    int32_t top_ = 0, total_ = 0, redraw_ = 0;
    int16_t hscroll_ = 0;
    bool finished_ = false;
};
