#pragma once

// Points, sizes, rectangles and regions in pixels, as the controls and the
// window measure them.

#include <vector>

namespace tarn {

struct TPoint {
  int X = 0;
  int Y = 0;

  friend bool operator==(const TPoint&, const TPoint&) = default;
  friend TPoint operator+(TPoint a, TPoint b) { return {a.X + b.X, a.Y + b.Y}; }
  friend TPoint operator-(TPoint a, TPoint b) { return {a.X - b.X, a.Y - b.Y}; }
};

struct TSize {
  int Width = 0;
  int Height = 0;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  friend bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle with its right and bottom edges exclusive; one whose right or
// bottom edge is not past its left or top edge is empty.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  static TRect At(TPoint topLeft, TSize size) {
    return {topLeft.X, topLeft.Y, topLeft.X + size.Width, topLeft.Y + size.Height};
  }

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TSize Size() const { return {Width(), Height()}; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  bool Intersects(const TRect& other) const;
  TRect Translated(TPoint by) const {
    return {Left + by.X, Top + by.Y, Right + by.X, Bottom + by.Y};
  }

  friend bool operator==(const TRect&, const TRect&) = default;
};

// The common part; empty when there is none.
TRect operator&(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one adds nothing.
TRect operator|(const TRect& a, const TRect& b);

// An area made of rectangles that do not overlap. A window's shape comes
// banded, as window systems take it: rows from top to bottom, each of
// rectangles of one height from left to right, none touching another of its
// row.
class TRegion {
 public:
  TRegion() = default;
  explicit TRegion(std::vector<TRect> rects);

  const std::vector<TRect>& Rects() const { return rects_; }
  bool Empty() const { return rects_.empty(); }
  bool Contains(TPoint p) const;
  // True when every pixel of rect lies in the region.
  bool Covers(const TRect& rect) const;
  bool Intersects(const TRect& rect) const;
  TRect BoundingRect() const;

 private:
  std::vector<TRect> rects_;
};

}  // namespace tarn
