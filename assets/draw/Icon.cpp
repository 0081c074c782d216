/*
 * Builds the shield and the letter as outlines in a unit square, scales both by the icon size and
 * paints them from back to front on one canvas: shadow, gold, red field, letter, sheen. The size
 * decides how much is drawn, as shadows, outlines and the sheen each come in only from a certain
 * size up.
 */
#include "draw/Icon.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

#include "draw/Canvas.h"
#include "draw/Metal.h"

namespace tarn::art {

namespace {

// A heater shield filling the unit square.
QPainterPath Shield() {
  QPainterPath p;
  p.moveTo(0.10, 0.08);
  p.quadTo(0.30, 0.13, 0.50, 0.04);
  p.quadTo(0.70, 0.13, 0.90, 0.08);
  p.lineTo(0.90, 0.46);
  p.cubicTo(0.90, 0.72, 0.70, 0.86, 0.50, 0.97);
  p.cubicTo(0.30, 0.86, 0.10, 0.72, 0.10, 0.46);
  p.closeSubpath();
  return p;
}

// A T with flared ends, cut as a smith would.
QPainterPath Letter() {
  QPainterPath p;
  p.moveTo(0.25, 0.24);
  p.quadTo(0.50, 0.28, 0.75, 0.24);
  p.lineTo(0.75, 0.40);
  p.quadTo(0.68, 0.35, 0.57, 0.36);
  p.lineTo(0.57, 0.70);
  p.quadTo(0.58, 0.76, 0.63, 0.78);
  p.lineTo(0.50, 0.86);
  p.lineTo(0.37, 0.78);
  p.quadTo(0.42, 0.76, 0.43, 0.70);
  p.lineTo(0.43, 0.36);
  p.quadTo(0.32, 0.35, 0.25, 0.40);
  p.closeSubpath();
  return p;
}

}  // namespace

QImage DrawIcon(int size) {
  QImage canvas = NewCanvas({size, size});
  QPainter painter(&canvas);
  Smooth(painter);
  // Small icons get a relatively thicker rim so the shape still reads.
  const double rim = std::max(1.3, size * 0.055) / size;
  QTransform unit;
  unit.scale(size, size);
  const QPainterPath shield = unit.map(Shield());
  QPainterPathStroker stroker;
  // The stroke is centred on the outline, so half its width falls inside. At size 16 the rim is
  // 1.3 pixels, the stroke 2.6, and the field left after the subtraction is inset by 1.3.
  stroker.setWidth(2 * rim * size);
  stroker.setJoinStyle(Qt::MiterJoin);
  const QPainterPath field = shield.subtracted(stroker.createStroke(shield));

  // The blur radius is an integer division, 64 / 24 giving 2, while the offset keeps its fraction,
  // 64 / 40.0 giving 1.6.
  if (size >= 32) DropShadow(painter, shield, QColor(0, 0, 0, 160), size / 24, {0, size / 40.0});
  // Gold covers the whole shield first; the smaller red field painted over it leaves the rim
  // showing.
  painter.fillPath(shield, GoldGradient({0, 0}, {0, static_cast<double>(size)}));
  QRadialGradient red(size * 0.38, size * 0.3, size * 0.75);
  red.setColorAt(0.0, QColor(184, 40, 30));
  red.setColorAt(0.55, QColor(118, 18, 16));
  red.setColorAt(1.0, QColor(52, 8, 8));
  painter.fillPath(field, red);
  if (size >= 48) {
    painter.setPen(QPen(QColor(0, 0, 0, 120), size / 64.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(field);
  }

  const QPainterPath letter = unit.map(Letter());
  if (size >= 32) DropShadow(painter, letter, QColor(0, 0, 0, 190), size / 40, {0, size / 60.0});
  painter.setPen(size >= 24 ? QPen(QColor(40, 16, 6, 200), std::max(0.6, size / 90.0)) : Qt::NoPen);
  painter.setBrush(
      GoldGradient(letter.boundingRect().topLeft(), letter.boundingRect().bottomLeft()));
  painter.drawPath(letter);
  if (size >= 40) {
    // A sheen across the upper left of the shield.
    QLinearGradient sheen(0, 0, size * 0.6, size * 0.6);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 60));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillPath(field, sheen);
  }
  painter.end();
  // Callers get straight alpha, not the premultiplied form used for painting.
  return canvas.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace tarn::art
