// A glyph blended once in an ink over a plain colour, kept with the glyph:
// a screen of text is mostly the same few glyphs in the same colours.
#include <algorithm>

#include "gdi_text.h"

namespace kv16::gdi {

namespace {

uint32_t Blend(uint32_t under, uint32_t ink, unsigned coverage) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const unsigned u = (under >> shift) & 0xFF, i = (ink >> shift) & 0xFF;
        out |= ((u * (kFullCoverage - coverage) + i * coverage + kFullCoverage / 2) / kFullCoverage) << shift;
    }
    return out;
}

}  // namespace

uint32_t Shade(bool mono, uint32_t under, uint32_t ink, uint8_t coverage) {
    if (coverage == kFullCoverage) return ink;
    if (mono) return coverage >= kFullCoverage / 2 + 1 ? ink : under;
    return Blend(under, ink, coverage);
}

const std::vector<uint32_t>& InkedGlyph(const Glyph& g, uint32_t ink, uint32_t under, bool mono) {
    for (const InkedPixels& made : g.inked)
        if (!made.pixels.empty() && made.ink == ink && made.under == under && made.mono == mono) return made.pixels;
    InkedPixels& slot = g.inked[g.nextInked];
    g.nextInked = (g.nextInked + 1) % kInkedPerGlyph;
    slot.ink = ink;
    slot.under = under;
    slot.mono = mono;
    slot.pixels.resize(g.bits.size());
    std::transform(g.bits.begin(), g.bits.end(), slot.pixels.begin(),
                   [&](uint8_t coverage) { return coverage == 0 ? under : Shade(mono, under, ink, coverage); });
    return slot.pixels;
}

}  // namespace kv16::gdi
