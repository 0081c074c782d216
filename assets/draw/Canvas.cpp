/*
 * Holds the shared canvas tools: creating a transparent picture, blurring it, casting shadows and
 * glows, and turning finished art into 24-bit pictures. A shadow is a path filled on a layer of
 * its own, blurred there and drawn back through the caller's painter. Art stays premultiplied
 * while it is painted and loses its alpha only at the end.
 */
#include "draw/Canvas.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace tarn::art {

QImage NewCanvas(QSize size) {
  // Premultiplied colour lets the blur average channels without transparent pixels tinting the
  // result. The fill is needed because a new QImage holds uninitialised memory.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void Smooth(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

namespace {

// One box pass along rows or along columns, on all four premultiplied channels.
void BoxPass(QImage& image, int radius, bool alongColumns) {
  const int width = image.width(), height = image.height();
  const int lines = alongColumns ? width : height;
  const int length = alongColumns ? height : width;
  std::vector<std::uint32_t> line(static_cast<std::size_t>(length));
  auto pixel = [&](int lineIndex, int i) -> QRgb& {
    const int x = alongColumns ? lineIndex : i;
    const int y = alongColumns ? i : lineIndex;
    return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
  };
  const int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    // The line is copied first, since the results overwrite pixels that the moving window still
    // has to subtract.
    for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = pixel(l, i);
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
      // Positions past the ends count as transparent, yet the sum is still divided by the full
      // window, so colour fades out at the borders.
      if (i < 0 || i >= length) return;
      const QRgb p = line[static_cast<std::size_t>(i)];
      sum[0] += sign * qAlpha(p);
      sum[1] += sign * qRed(p);
      sum[2] += sign * qGreen(p);
      sum[3] += sign * qBlue(p);
    };
    // Starts the sum one pixel short of the first window. Each step then adds the pixel entering,
    // writes the average and drops the one leaving, so the cost does not grow with the radius.
    for (int i = -radius; i < radius; ++i) add(i, 1);
    for (int i = 0; i < length; ++i) {
      add(i + radius, 1);
      pixel(l, i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
      add(i - radius, -1);
    }
  }
}

}  // namespace

void Blur(QImage& image, int radius) {
  if (radius <= 0) return;
  // Three box passes approximate a gaussian closely.
  const int box = std::max(1, radius / 2);
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(image, box, false);
    BoxPass(image, box, true);
  }
}

void Glow(QPainter& painter, const QPainterPath& path, QColor color, int radius) {
  DropShadow(painter, path, color, radius, {0, 0});
}

void DropShadow(QPainter& painter, const QPainterPath& path, QColor color, int radius,
                QPointF offset) {
  const QRect bounds = painter.transform().map(path).boundingRect().toAlignedRect();
  // Three passes of half the radius spread colour by at most 1.5 times the radius, or 3 pixels for
  // a radius of 1. Radius 4 spreads 6 and gets a margin of 10, so the layer never cuts the blur
  // off.
  const int margin = radius * 2 + 2;
  const QRect area = bounds.adjusted(-margin, -margin, margin, margin);
  QImage layer = NewCanvas(area.size());
  {
    // The inner scope ends this painter before the blur writes to the layer.
    QPainter p(&layer);
    Smooth(p);
    // The path goes through the caller's transform first and is then shifted to the layer's
    // corner.
    p.translate(-area.topLeft());
    p.setTransform(painter.transform(), true);
    p.fillPath(path, color);
  }
  Blur(layer, radius);
  painter.save();
  // The layer is already in device pixels, so the transform must not apply twice. The offset is
  // thus in device pixels too, while the caller's clip still holds.
  painter.resetTransform();
  painter.drawImage(area.topLeft() + offset, layer);
  painter.restore();
}

QImage FlattenOnKey(const QImage& art, QColor key, QColor edge) {
  // Undoes the premultiplication, as the blend below weights the colours by alpha itself.
  const QImage source = art.convertToFormat(QImage::Format_ARGB32);
  QImage out(source.size(), QImage::Format_RGB888);
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uchar* row = out.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      const int a = qAlpha(in[x]);
      QColor c = key;
      // The key must match exactly, so there are no half tones: a pixel is either pure key or
      // opaque. At alpha 128, a value of 200 over an edge of 6 becomes 103.
      if (a >= 128) {
        auto over = [a](int top, int under) { return (top * a + under * (255 - a) + 127) / 255; };
        c = QColor(over(qRed(in[x]), edge.red()), over(qGreen(in[x]), edge.green()),
                   over(qBlue(in[x]), edge.blue()));
        // Art that happens to hit the key colour would punch a hole in the window.
        if (c == key) c.setRed(key.red() - 1);
      }
      row[3 * x] = static_cast<uchar>(c.red());
      row[3 * x + 1] = static_cast<uchar>(c.green());
      row[3 * x + 2] = static_cast<uchar>(c.blue());
    }
  }
  return out;
}

QImage Opaque(const QImage& art) {
  QImage out(art.size(), QImage::Format_RGB888);
  // The result has no alpha, so translucent art darkens toward this black.
  out.fill(Qt::black);
  QPainter p(&out);
  p.drawImage(0, 0, art);
  return out;
}

}  // namespace tarn::art
