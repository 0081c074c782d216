/*
 * Everything here is built on one gradient of gold bands, whose colours come from the palette and
 * are scaled by a light factor. Mouldings and gems use it over a wider dark shape, so what remains
 * uncovered becomes their dark edge. Both restore the painter's state afterwards.
 */
#include "draw/Metal.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "draw/Palette.h"

namespace tarn::art {

namespace {

QColor Scaled(QColor c, double light) {
  // Clamping keeps channels valid but shifts the hue of bright colours: kGold at light 1.5 becomes
  // 255, 219, 93, its red cut from 302. Alpha is left as it is.
  auto s = [light](int v) { return std::clamp(static_cast<int>(std::lround(v * light)), 0, 255); };
  return QColor(s(c.red()), s(c.green()), s(c.blue()), c.alpha());
}

}  // namespace

QLinearGradient GoldGradient(QPointF from, QPointF to, double light) {
  QLinearGradient g(from, to);
  g.setColorAt(0.00, Scaled(palette::kGoldPale, light));
  g.setColorAt(0.22, Scaled(palette::kGoldLight, light));
  g.setColorAt(0.50, Scaled(palette::kGold, light));
  g.setColorAt(0.68, Scaled(palette::kGoldDeep, light));
  g.setColorAt(0.86, Scaled(palette::kGold, light));
  g.setColorAt(1.00, Scaled(palette::kGoldLight, light));
  return g;
}

void GoldMoulding(QPainter& painter, const QPainterPath& path, double width, QPointF from,
                  QPointF to, double light) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // Sharp corners are bevelled rather than drawn out into spikes.
  QPen edge(QColor(8, 5, 3, 220), width + 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  edge.setMiterLimit(1.5);
  painter.setPen(edge);
  painter.drawPath(path);
  QPen gold(QBrush(GoldGradient(from, to, light)), width, Qt::SolidLine, Qt::FlatCap,
            Qt::MiterJoin);
  gold.setMiterLimit(1.5);
  painter.setPen(gold);
  painter.drawPath(path);
  painter.restore();
}

void Gem(QPainter& painter, QPointF centre, double radius, QColor color) {
  painter.save();
  painter.setPen(Qt::NoPen);
  // Small gems keep a setting of at least 1.5 pixels: radius 4 gives a rim of 5.5, radius 10 one
  // of 13.5.
  const double rim = radius + std::max(1.5, radius * 0.35);
  painter.setBrush(QColor(8, 5, 3, 200));
  painter.drawEllipse(centre, rim + 1, rim + 1);
  painter.setBrush(GoldGradient(centre - QPointF(0, rim), centre + QPointF(0, rim)));
  painter.drawEllipse(centre, rim, rim);
  QRadialGradient body(centre - QPointF(radius * 0.35, radius * 0.4), radius * 1.4);
  body.setColorAt(0.0, color.lighter(190));
  body.setColorAt(0.35, color);
  body.setColorAt(1.0, color.darker(300));
  painter.setBrush(body);
  painter.drawEllipse(centre, radius, radius);
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.drawEllipse(centre - QPointF(radius * 0.35, radius * 0.4), radius * 0.22, radius * 0.18);
  painter.restore();
}

}  // namespace tarn::art
