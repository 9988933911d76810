// The vertical steps that the keys and the scroll bar share: where a line or
// page step puts the top line, and whether it hit a limit (a beep).
#pragma once
#include <algorithm>

#include "control/control_record.h"
#include "kv16/user.h"

struct ViewStep {
    LONG top;   // the new top line
    bool move;  // false: the view stays (and nothing is repainted)
    bool beep;  // a limit was reached
};

inline void LimitBeep() { MessageBeep(UINT(-1)); }

inline ViewStep LineUpStep(const ControlRecord& r) {
    const LONG top = r.TopLineNumber - 1;
    return top < r.MinLine ? ViewStep{r.TopLineNumber, false, true} : ViewStep{top, true, false};
}
// Sums in 64 bits: a top line near 2^31 - 1 plus a step must not wrap.
inline ViewStep LineDownStep(const ControlRecord& r) {
    const int64_t top = int64_t(r.TopLineNumber) + 1;
    return top > r.LastLine ? ViewStep{r.TopLineNumber, false, true} : ViewStep{LONG(top), true, false};
}
// Page steps always repaint, even when the view does not change.
inline ViewStep PageUpStep(const ControlRecord& r) {
    return {std::max(r.TopLineNumber - r.VisibleLines, r.MinLine), true, r.TopLineNumber == r.MinLine};
}
inline ViewStep PageDownStep(const ControlRecord& r) {
    const int64_t top = int64_t(r.TopLineNumber) + r.VisibleLines;
    return top > r.LastLine ? ViewStep{r.LastLine, true, true} : ViewStep{LONG(top), true, false};
}
