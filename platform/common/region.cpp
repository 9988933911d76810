/*
 * Does set arithmetic on areas of pixels held as lists of rectangles whose right and bottom edges
 * are exclusive. Union and difference both rest on one helper that cuts a rectangle into the
 * pieces outside another, and intersection works pair by pair. Every operation keeps the list
 * disjoint and free of empty rectangles, so an empty list means an empty area. Neighbouring pieces
 * are not merged, so the same area can be held as different lists.
 */
#include "region.h"

#include <algorithm>

namespace kv16 {

IRect ToIRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Saturates instead of wrapping: 40000 becomes 32767, not a negative coordinate.
static int16_t Clamp16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

RECT ToRECT(const IRect& r) { return {Clamp16(r.left), Clamp16(r.top), Clamp16(r.right), Clamp16(r.bottom)}; }

IRect Intersect(const IRect& a, const IRect& b) {
    IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    // Rectangles that miss each other would give inverted edges here; they are turned into the
    // all-zero rectangle.
    if (r.Empty()) return {};
    return r;
}

Region::Region(const IRect& r) {
    if (!r.Empty()) rects_.push_back(r);
}

IRect Region::Bounds() const {
    if (rects_.empty()) return {};
    // Starts from a real rectangle, since starting from zeros would pull the origin into the
    // bounds.
    IRect b = rects_.front();
    for (const IRect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::Contains(int x, int y) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const IRect& r) { return r.Contains(x, y); });
}

// Pieces of `a` outside `cut` (at most four).
static void SubtractInto(const IRect& a, const IRect& cut, std::vector<IRect>& out) {
    IRect i = Intersect(a, cut);
    if (i.Empty()) {
        out.push_back(a);
        return;
    }
    // The strips above and below take the full width of `a`; the side pieces span only the cut's
    // rows, so no two overlap. Cutting (3,3,6,6) from (0,0,10,10) gives (0,0,10,3), (0,6,10,10),
    // (0,3,3,6) and (6,3,10,6).
    if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}

void Region::Subtract(const IRect& cut) {
    if (cut.Empty() || rects_.empty()) return;
    std::vector<IRect> out;
    out.reserve(rects_.size() + 4);
    for (const IRect& r : rects_) SubtractInto(r, cut, out);
    rects_ = std::move(out);
}

void Region::Subtract(const Region& other) {
    for (const IRect& r : other.rects_) Subtract(r);
}

void Region::Add(const IRect& r) {
    if (r.Empty()) return;
    // Keep rectangles disjoint: add only the parts not yet covered.
    std::vector<IRect> pieces{r};
    for (const IRect& have : rects_) {
        std::vector<IRect> next;
        for (const IRect& p : pieces) SubtractInto(p, have, next);
        pieces = std::move(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Add(const Region& other) {
    for (const IRect& r : other.rects_) Add(r);
}

void Region::IntersectWith(const IRect& clip) {
    std::vector<IRect> out;
    for (const IRect& r : rects_) {
        IRect i = Intersect(r, clip);
        if (!i.Empty()) out.push_back(i);
    }
    rects_ = std::move(out);
}

// Both lists are disjoint, so the pairwise overlaps are disjoint too and can be stored as they
// are.
void Region::IntersectWith(const Region& other) {
    std::vector<IRect> out;
    for (const IRect& a : rects_)
        for (const IRect& b : other.rects_) {
            IRect i = Intersect(a, b);
            if (!i.Empty()) out.push_back(i);
        }
    rects_ = std::move(out);
}

void Region::Offset(int dx, int dy) {
    for (IRect& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

}  // namespace kv16
