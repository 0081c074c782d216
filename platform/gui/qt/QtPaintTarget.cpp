/*
 * Carries out the drawing calls of a paint with a borrowed QPainter, converting geometry, colours,
 * fonts and text on the way. The text calls save and restore the painter's state, so their font,
 * pen and hints do not leak into the next call.
 */
#include "platform/gui/qt/QtPaintTarget.h"

#include <QLinearGradient>
#include <QPainterPath>

#include "platform/gui/qt/Convert.h"

namespace tarn::qt {

void TQtPaintTarget::FillRect(const TRect& rect, TColor color) {
  painter_.fillRect(ToQRect(rect), QColor(ToPixel(color)));
}

void TQtPaintTarget::Draw(TPoint at, const TPixels& image, const TRect& source) {
  painter_.drawImage(ToQPoint(at), ImageView(image), ToQRect(source));
}

void TQtPaintTarget::DrawText(const TRect& box, std::string_view text, const TFont& font,
                              TColor color) {
  painter_.save();
  painter_.setRenderHint(QPainter::TextAntialiasing);
  painter_.setFont(ToQFont(font));
  painter_.setPen(QColor(ToPixel(color)));
  // The text starts at the box's top left corner and may run past its edges, which do not cut it.
  painter_.drawText(ToQRect(box), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, ToQString(text));
  painter_.restore();
}

void TQtPaintTarget::DrawGradientText(TPoint pen, std::string_view text, const TFont& font,
                                      TColor top, TColor bottom, int fromY, int toY) {
  QPainterPath path;
  // The pen lies on the baseline, so the letters stand above pen.Y.
  path.addText(pen.X, pen.Y, ToQFont(font), ToQString(text));
  // Runs in painter coordinates: with fromY 10 and toY 30, y 20 gets the midway colour, and beyond
  // either end the end colour goes on.
  QLinearGradient gradient(0, fromY, 0, toY);
  gradient.setColorAt(0, QColor(ToPixel(top)));
  gradient.setColorAt(1, QColor(ToPixel(bottom)));
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.fillPath(path, gradient);
  painter_.restore();
}

}  // namespace tarn::qt
