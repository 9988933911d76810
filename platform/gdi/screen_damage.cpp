#include "screen_damage.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace kv16::gdi {
namespace {

ScreenRect ToScreenRect(const IRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

void ScreenDamageRecord::Reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    blockWidth_ = std::max(1, (width_ + kBlocks - 1) / kBlocks);
    rows_.assign(size_t(height_), 0);
    moves_.clear();
    whole_ = true;
}

ScreenDamageRecord::Blocks ScreenDamageRecord::Touching(int left, int right) const {
    left = std::max(left, 0);
    right = std::min(right, width_);
    if (left >= right) return 0;
    const int first = left / blockWidth_, last = (right - 1) / blockWidth_;
    const Blocks upToLast = last >= kBlocks - 1 ? ~Blocks(0) : (Blocks(1) << (last + 1)) - 1;
    return upToLast & ~((Blocks(1) << first) - 1);
}

// Blocks wholly inside [left, right); the screen's last block counts as whole at the right edge.
ScreenDamageRecord::Blocks ScreenDamageRecord::Within(int left, int right) const {
    const int first = (std::max(left, 0) + blockWidth_ - 1) / blockWidth_;
    const int end = right >= width_ ? kBlocks : std::min(right, width_) / blockWidth_;
    if (first >= end) return 0;
    return Touching(first * blockWidth_, std::min(end * blockWidth_, width_));
}

// The blocks that pixels of `blocks` reach once moved dx sideways.
ScreenDamageRecord::Blocks ScreenDamageRecord::Shifted(Blocks blocks, int dx) const {
    if (dx == 0) return blocks;
    Blocks out = 0;
    for (Blocks rest = blocks; rest;) {
        const int b = std::countr_zero(rest);
        rest &= rest - 1;
        out |= Touching(b * blockWidth_ + dx, (b + 1) * blockWidth_ + dx);
    }
    return out;
}

void ScreenDamageRecord::MarkRows(int top, int bottom, Blocks blocks) {
    if (!blocks) return;
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) rows_[size_t(y)] |= blocks;
}

void ScreenDamageRecord::Drawn(const IRect& r) {
    if (!whole_ && !r.Empty()) MarkRows(r.top, r.bottom, Touching(r.left, r.right));
}

// Damage under a piece's source goes with its pixels; damage the piece
// covers wholly is gone (its pixels came from elsewhere).
void ScreenDamageRecord::Moved(const IRect& source, int dx, int dy, const std::vector<IRect>& pieces) {
    if (whole_ || pieces.empty()) return;
    before_ = rows_;
    ScreenMove move{ToScreenRect(source), dx, dy, {}};
    for (const IRect& piece : pieces) {
        const Blocks within = Within(piece.left, piece.right), touching = Touching(piece.left, piece.right);
        const Blocks fromColumns = Touching(piece.left - dx, piece.right - dx);
        for (int y = std::max(piece.top, 0); y < std::min(piece.bottom, height_); ++y) {
            const int from = y - dy;
            const Blocks carried = from >= 0 && from < height_ ? Shifted(before_[size_t(from)] & fromColumns, dx) : 0;
            rows_[size_t(y)] = (rows_[size_t(y)] & ~within) | (carried & touching);
        }
        move.to.push_back(ToScreenRect(piece));
    }
    moves_.push_back(std::move(move));
    if (moves_.size() > kMaxMoves) DropMoves();
}

// The frame shown has none of the moves yet: where they wrote counts as drawn.
void ScreenDamageRecord::DropMoves() {
    for (const ScreenMove& move : moves_)
        for (const ScreenRect& r : move.to) MarkRows(r.top, r.bottom, Touching(r.left, r.right));
    moves_.clear();
}

ScreenDamage ScreenDamageRecord::Take() {
    ScreenDamage damage;
    damage.whole = std::exchange(whole_, false);
    if (damage.whole) {
        std::fill(rows_.begin(), rows_.end(), 0);
        moves_.clear();
        return damage;
    }
    damage.moves = std::move(moves_);
    moves_.clear();
    // Rows alike one after another give one rectangle for each run of blocks.
    for (int y = 0; y < height_;) {
        const Blocks blocks = rows_[size_t(y)];
        int end = y + 1;
        while (end < height_ && rows_[size_t(end)] == blocks) ++end;
        for (Blocks rest = blocks; rest;) {
            const int first = std::countr_zero(rest);
            const int past = first + std::countr_one(rest >> first);
            rest = past >= kBlocks ? 0 : rest & ~((Blocks(1) << past) - 1);
            damage.drawn.push_back({first * blockWidth_, y, std::min(past * blockWidth_, width_), end});
        }
        y = end;
    }
    std::fill(rows_.begin(), rows_.end(), 0);
    return damage;
}

}  // namespace kv16::gdi
