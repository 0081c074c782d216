#include "draw/Lettering.h"

#include <QPainter>
#include <cmath>

#include "draw/Canvas.h"
#include "draw/Metal.h"

namespace tarn::art {

QFont SerifFont(double pixelSize, QFont::Weight weight) {
  QFont font;
  font.setFamilies({"Linux Libertine O", "Liberation Serif", "DejaVu Serif"});
  font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

QPainterPath CentredText(const QString& text, const QFont& font, QRectF box, double spacing) {
  QFont spaced = font;
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  QPainterPath path;
  path.addText(0, 0, spaced, text);
  // Centre on the capitals' height, not on the font's line box, so the
  // lettering sits in the optical middle of its plate.
  const QRectF ink = path.boundingRect();
  path.translate(box.center() - ink.center());
  return path;
}

void RaisedGoldText(QPainter& painter, const QPainterPath& text, double light) {
  const QRectF ink = text.boundingRect();
  painter.save();
  if (light > 1.0) Glow(painter, text, QColor(255, 170, 60, 150), 8);
  DropShadow(painter, text, QColor(0, 0, 0, 230), 3, {0.0, 1.5});
  painter.setPen(QPen(QColor(30, 16, 6, 230), 1.6));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(text);
  painter.setPen(Qt::NoPen);
  // A pale edge one pixel up reads as light catching the top of the letters.
  painter.fillPath(text.translated(0, -0.8), QColor(255, 246, 214, static_cast<int>(150 * light)));
  painter.fillPath(text, GoldGradient(ink.topLeft(), ink.bottomLeft(), light));
  painter.restore();
}

}  // namespace tarn::art
