#include "app/WindowShape.h"

#include <vector>

namespace tarn {

QRegion ShapeFromKeyColour(const QImage& picture) {
  if (picture.isNull()) return {};
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb key = rgb.pixel(0, 0) & 0xFFFFFF;
  std::vector<QRect> runs;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    int x = 0;
    while (x < rgb.width()) {
      while (x < rgb.width() && (row[x] & 0xFFFFFF) == key) ++x;
      const int start = x;
      while (x < rgb.width() && (row[x] & 0xFFFFFF) != key) ++x;
      if (x > start) runs.emplace_back(start, y, x - start, 1);
    }
  }
  QRegion region;
  // Rows of runs are already in the banded order the region wants.
  region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

}  // namespace tarn
