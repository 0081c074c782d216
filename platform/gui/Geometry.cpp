/*
 * Rectangle intersection and union, with the region queries built on them. Empty rectangles are
 * dropped when a region is made, and disjoint ones intersect to the default rectangle, which the
 * area sum in Covers relies on.
 */
#include "platform/gui/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tarn {

bool TRect::Intersects(const TRect& other) const { return !(*this & other).Empty(); }

TRect operator&(const TRect& a, const TRect& b) {
  const TRect common{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                     std::min(a.Bottom, b.Bottom)};
  // Disjoint corners can give two negative extents, such as -10 by -10, whose product would count
  // as 100 covered pixels.
  return common.Empty() ? TRect{} : common;
}

TRect operator|(const TRect& a, const TRect& b) {
  // An empty rectangle's coordinates must not stretch the result; BoundingRect starts from one at
  // the origin.
  if (a.Empty()) return b.Empty() ? TRect{} : b;
  if (b.Empty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

TRegion::TRegion(std::vector<TRect> rects) : rects_(std::move(rects)) {
  std::erase_if(rects_, [](const TRect& r) { return r.Empty(); });
}

bool TRegion::Contains(TPoint p) const {
  return std::any_of(rects_.begin(), rects_.end(), [p](const TRect& r) { return r.Contains(p); });
}

// The parts of rect the region's rectangles cover add up to all of it, as
// they do not overlap.
bool TRegion::Covers(const TRect& rect) const {
  if (rect.Empty()) return true;
  std::int64_t covered = 0;
  for (const TRect& r : rects_) {
    const TRect part = r & rect;
    // Widened before multiplying, since a large area can overflow int. For a 2 by 2 rect split
    // between two bands, 2 + 2 equals 4.
    covered += std::int64_t{part.Width()} * part.Height();
  }
  return covered == std::int64_t{rect.Width()} * rect.Height();
}

bool TRegion::Intersects(const TRect& rect) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&rect](const TRect& r) { return r.Intersects(rect); });
}

TRect TRegion::BoundingRect() const {
  TRect bounds;
  for (const TRect& r : rects_) bounds = bounds | r;
  return bounds;
}

}  // namespace tarn
