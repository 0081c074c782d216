/*
 * Draws the full-length progress bar: a vertical metal gradient first, then waves, slanted bands
 * and a light crest as thin translucent layers over it, and returns it without alpha.
 */
#include "draw/Bar.h"

#include <QPainter>
#include <cmath>

#include "draw/Canvas.h"
#include "draw/Layout.h"
#include "draw/Random.h"

namespace tarn::art {

QImage DrawBar() {
  const QSize size = layout::kBarSize;
  QImage canvas = NewCanvas(size);
  QPainter painter(&canvas);
  Smooth(painter);
  const QRectF all(QPointF(0, 0), QSizeF(size));

  QLinearGradient body(0, 0, 0, size.height());
  body.setColorAt(0.00, QColor(92, 40, 8));
  body.setColorAt(0.10, QColor(255, 226, 140));
  body.setColorAt(0.30, QColor(250, 184, 62));
  body.setColorAt(0.62, QColor(214, 118, 22));
  body.setColorAt(0.88, QColor(128, 52, 8));
  body.setColorAt(1.00, QColor(60, 20, 4));
  painter.fillRect(all, body);

  // Slow waves of brighter and darker metal along the bar.
  for (int x = 0; x < size.width(); ++x) {
    // Noise above 0.5 brightens a column, noise below darkens it: 0.75 gives a light tint of alpha
    // 32, 0.25 a dark one of alpha 37.
    const double wave = Fractal(x / 38.0, 0.5, 4, 77) - 0.5;
    const QColor tint = wave > 0 ? QColor(255, 240, 190, static_cast<int>(wave * 130))
                                 : QColor(60, 14, 0, static_cast<int>(-wave * 150));
    painter.fillRect(QRectF(x, 3, 1, size.height() - 6), tint);
  }
  // Faint slanted bands give the molten metal a sense of flow.
  painter.setPen(Qt::NoPen);
  // Bands are 6 pixels wide, 14 apart, and lean 12 to the left on the way down, so the loop starts
  // before the left end and runs past the right one to leave no gap there.
  for (double x = -30; x < size.width() + 30; x += 14) {
    QPainterPath band;
    band.moveTo(x, 0);
    band.lineTo(x + 6, 0);
    band.lineTo(x - 6, size.height());
    band.lineTo(x - 12, size.height());
    band.closeSubpath();
    painter.fillPath(band, QColor(255, 236, 180, 11));
  }
  // The crest of light along the top.
  QLinearGradient crest(0, 2, 0, 8);
  crest.setColorAt(0.0, QColor(255, 252, 230, 170));
  crest.setColorAt(1.0, QColor(255, 252, 230, 0));
  painter.fillRect(QRectF(0, 2, size.width(), 6), crest);
  painter.end();
  return Opaque(canvas);
}

}  // namespace tarn::art
