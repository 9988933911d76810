// A region as a set of disjoint rectangles (32-bit internally so that
// 16-bit coordinates never overflow while combining).
#pragma once
#include <vector>
#include "kv16/types.h"

namespace kv16 {

struct IRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
IRect ToIRect(const RECT& r);
RECT ToRECT(const IRect& r);  // clamped to 16 bits
IRect Intersect(const IRect& a, const IRect& b);

class Region {
public:
    Region() = default;
    explicit Region(const IRect& r);
    bool Empty() const { return rects_.empty(); }
    const std::vector<IRect>& Rects() const { return rects_; }
    IRect Bounds() const;
    bool Contains(int x, int y) const;
    void Clear() { rects_.clear(); }
    void Add(const IRect& r);            // union
    void Add(const Region& r);
    void Subtract(const IRect& r);
    void Subtract(const Region& r);
    void IntersectWith(const IRect& r);
    void IntersectWith(const Region& r);
    void Offset(int dx, int dy);
    bool IsRectangle() const { return rects_.size() == 1; }

private:
    std::vector<IRect> rects_;
};

}  // namespace kv16
