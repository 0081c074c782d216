/*
 * Computes a brightness for each pixel from seeded noise, scales one base colour by it and writes
 * the result straight into the image's rows, so equal arguments give equal pixels.
 */
#include "draw/Texture.h"

#include <algorithm>
#include <cmath>

#include "draw/Random.h"

namespace tarn::art {

namespace {

// Clamps before multiplying by alpha, so that no channel exceeds alpha, as the premultiplied
// format requires: 100 at factor 1.2 and alpha 128 becomes 120, then 60.
QRgb Shade(QColor base, double factor, int alpha) {
  auto s = [&](int v) { return std::clamp(static_cast<int>(std::lround(v * factor)), 0, 255); };
  const double a = alpha / 255.0;
  return qRgba(static_cast<int>(s(base.red()) * a), static_cast<int>(s(base.green()) * a),
               static_cast<int>(s(base.blue()) * a), alpha);
}

}  // namespace

QImage StoneTexture(QSize size, QColor base, std::uint32_t seed) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const double clouds = Fractal(x / 46.0, y / 46.0, 5, seed);
      const double grain = Hash01(x, y, seed + 1);
      row[x] = Shade(base, 0.62 + 0.72 * clouds + 0.16 * (grain - 0.5), 255);
    }
  }
  return image;
}

QImage LeatherTexture(QSize size, QColor base, int alpha, std::uint32_t seed) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const double cells = ValueNoise(x / 3.1, y / 3.1, seed);
      // Folding the noise about 0.5 gives 0 there, and the square root below steepens the rise
      // from it, which leaves thin dark creases.
      const double wrinkles = std::abs(2.0 * Fractal(x / 17.0, y / 17.0, 4, seed + 5) - 1.0);
      const double factor = 0.78 + 0.3 * cells + 0.35 * std::pow(wrinkles, 0.5) - 0.15;
      row[x] = Shade(base, factor, alpha);
    }
  }
  return image;
}

}  // namespace tarn::art
