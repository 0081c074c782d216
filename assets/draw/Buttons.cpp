/*
 * Draws a button picture from a style: shadow, nested bevelled plates, shaded field, then
 * lettering on top. The normal and the hover picture take the same path; a single light factor
 * brightens gold, field and text, and hover adds a glow inside the rim. Both have the same size
 * and geometry, so one can replace the other without a shift.
 */
#include "draw/Buttons.h"

#include <QPainter>
#include <QRadialGradient>

#include "draw/Canvas.h"
#include "draw/Lettering.h"
#include "draw/Metal.h"

namespace tarn::art {

namespace {

// A plate with its corners cut at 45 degrees.
QPainterPath Bevelled(QRectF r, double cut) {
  QPainterPath p;
  p.moveTo(r.left() + cut, r.top());
  p.lineTo(r.right() - cut, r.top());
  p.lineTo(r.right(), r.top() + cut);
  p.lineTo(r.right(), r.bottom() - cut);
  p.lineTo(r.right() - cut, r.bottom());
  p.lineTo(r.left() + cut, r.bottom());
  p.lineTo(r.left(), r.bottom() - cut);
  p.lineTo(r.left(), r.top() + cut);
  p.closeSubpath();
  return p;
}

// The light factor raises the lighter percentages and lowers the darker ones. At 1.22 the stop at
// 0.44 goes from 100 to 122 percent, and the last one darkens by 139 instead of 170.
void PaintField(QPainter& painter, const QPainterPath& field, QColor plate, double light) {
  const QRectF r = field.boundingRect();
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0.0, plate.lighter(static_cast<int>(150 * light)));
  g.setColorAt(0.44, plate.lighter(static_cast<int>(100 * light)));
  g.setColorAt(0.58, plate.darker(static_cast<int>(125 / light)));
  g.setColorAt(1.0, plate.darker(static_cast<int>(170 / light)));
  painter.fillPath(field, g);
  // A warm light pooled in the middle of the plate.
  QRadialGradient pool(r.center() + QPointF(0, r.height() * 0.3), r.width() * 0.55);
  pool.setColorAt(0.0, QColor(255, 170, 80, static_cast<int>(light > 1.0 ? 90 : 35)));
  pool.setColorAt(1.0, QColor(255, 170, 80, 0));
  painter.save();
  // The scale acts on the path as well as on the light. For a field of 100 by 40 it is 0.64, so
  // the pool covers the middle 64 percent of the height.
  painter.translate(r.center());
  painter.scale(1.0, r.height() / r.width() * 1.6);
  painter.translate(-r.center());
  painter.fillPath(field, pool);
  painter.restore();
}

// Light on the upper bevel, shade on the lower, as on a raised plate.
void PaintBevel(QPainter& painter, const QPainterPath& field) {
  const QRectF r = field.boundingRect();
  painter.save();
  // The clip hides the outer half of the 3-pixel pen, so 1.5 pixels of bevel show inside the
  // field.
  painter.setClipPath(field);
  painter.setBrush(Qt::NoBrush);
  QLinearGradient edge(r.topLeft(), r.bottomLeft());
  edge.setColorAt(0.0, QColor(255, 235, 200, 110));
  edge.setColorAt(0.5, QColor(255, 235, 200, 0));
  edge.setColorAt(0.5, QColor(0, 0, 0, 0));
  edge.setColorAt(1.0, QColor(0, 0, 0, 150));
  painter.setPen(QPen(QBrush(edge), 3.0));
  painter.drawPath(field);
  // A gloss across the upper half.
  QLinearGradient gloss(r.topLeft(), QPointF(r.left(), r.center().y()));
  gloss.setColorAt(0.0, QColor(255, 255, 255, 46));
  gloss.setColorAt(1.0, QColor(255, 255, 255, 6));
  painter.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2), gloss);
  painter.restore();
}

}  // namespace

QImage DrawButton(const ButtonStyle& style, bool hover) {
  const double light = hover ? 1.22 : 1.0;
  QImage canvas = NewCanvas(style.Size);
  QPainter painter(&canvas);
  Smooth(painter);
  // The margins leave room for the shadow, with more below because it falls 2 pixels down.
  const QRectF plate = QRectF(QPointF(0, 0), QSizeF(style.Size)).adjusted(3, 2, -3, -4);
  const QPainterPath outer = Bevelled(plate, 7);
  const QPainterPath field = Bevelled(plate.adjusted(3, 3, -3, -3), 5);

  // Each plate covers the middle of the one before. Insets of 0, 1, 3 and 4 pixels leave a dark
  // line of 1, a gold rim of 2 and another dark line of 1. The corner cuts shrink along with them
  // to keep the rim about even at the corners.
  DropShadow(painter, outer, QColor(0, 0, 0, 210), 4, {0, 2});
  painter.fillPath(outer, QColor(8, 5, 3));
  painter.fillPath(Bevelled(plate.adjusted(1, 1, -1, -1), 6.5),
                   GoldGradient(plate.topLeft(), plate.bottomLeft(), light));
  painter.fillPath(field, QColor(10, 6, 4));
  const QPainterPath inner = Bevelled(plate.adjusted(4, 4, -4, -4), 4.5);
  PaintField(painter, inner, style.Plate, light);
  PaintBevel(painter, inner);
  if (hover) {
    painter.save();
    painter.setClipPath(inner);
    // The ring around the field is what glows; the clip lets only the light that spills inward
    // show.
    Glow(painter, outer.subtracted(inner), QColor(255, 200, 110, 150), 6);
    painter.restore();
  }

  const QPainterPath text = CentredText(style.Caption, SerifFont(style.LetterHeight),
                                        plate.adjusted(0, 0.5, 0, 0.5), style.Spacing);
  RaisedGoldText(painter, text, light);
  painter.end();
  return canvas.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace tarn::art
