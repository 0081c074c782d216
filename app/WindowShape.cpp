#include "app/WindowShape.h"

#include <utility>
#include <vector>

namespace tarn {

TRegion ShapeFromKeyColour(const TPixels& picture) {
  if (picture.Empty()) return {};
  constexpr TPixel kColour = 0xFFFFFF;
  const TPixel key = picture.Pixel(0, 0) & kColour;
  std::vector<TRect> runs;
  for (int y = 0; y < picture.Height(); ++y) {
    const TPixel* row = picture.Row(y);
    int x = 0;
    while (x < picture.Width()) {
      while (x < picture.Width() && (row[x] & kColour) == key) ++x;
      const int start = x;
      while (x < picture.Width() && (row[x] & kColour) != key) ++x;
      if (x > start) runs.push_back({start, y, x, y + 1});
    }
  }
  // Rows of runs are in the banded order a window region wants.
  return TRegion(std::move(runs));
}

}  // namespace tarn
