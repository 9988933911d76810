// Where the screen changed since the front end last took it: a mask of
// column blocks for each row (a glyph, a fill or a move costs a few words a
// row whatever was drawn before), and the moves made, carrying the damage
// under them along.
#pragma once
#include <cstdint>
#include <vector>

#include "kv16/screen.h"
#include "region.h"

namespace kv16::gdi {

class ScreenDamageRecord {
public:
    // A new screen: the next take is whole.
    void Reset(int width, int height);
    void Drawn(const IRect& r);
    // `pieces` (inside the screen) took the pixels at them offset by (-dx, -dy).
    void Moved(const IRect& source, int dx, int dy, const std::vector<IRect>& pieces);
    ScreenDamage Take();

private:
    using Blocks = uint64_t;  // bit b: columns [b * blockWidth_, (b + 1) * blockWidth_)
    static constexpr int kBlocks = 64;
    // Moves kept for replay; past them what they moved counts as drawn.
    static constexpr size_t kMaxMoves = 16;
    Blocks Touching(int left, int right) const;
    Blocks Within(int left, int right) const;
    Blocks Shifted(Blocks blocks, int dx) const;
    void MarkRows(int top, int bottom, Blocks blocks);
    void DropMoves();

    std::vector<Blocks> rows_, before_;
    int width_ = 0, height_ = 0, blockWidth_ = 1;
    bool whole_ = true;
    std::vector<ScreenMove> moves_;
};

}  // namespace kv16::gdi
