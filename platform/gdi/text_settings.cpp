// The process's choice of how glyphs are drawn: crisp or smooth, from the
// selected face alone or with installed faces standing in for its gaps.
#include "gdi_text.h"

namespace kv16::gdi {
namespace {
GlyphMode active;

BOOL Exchange(bool& setting, BOOL on) {
    const bool was = setting;
    setting = on != FALSE16;
    return was ? TRUE16 : FALSE16;
}
}  // namespace

GlyphMode ActiveGlyphMode() { return active; }

}  // namespace kv16::gdi

using kv16::gdi::active;

BOOL SetSmoothText(BOOL on) { return kv16::gdi::Exchange(active.smooth, on); }
BOOL GetSmoothText() { return active.smooth ? TRUE16 : FALSE16; }
BOOL SetFallbackGlyphs(BOOL on) { return kv16::gdi::Exchange(active.fallback, on); }
BOOL GetFallbackGlyphs() { return active.fallback ? TRUE16 : FALSE16; }
