/*
 * Declares the drawing surface handed to a sink while its widget is being painted. It holds a
 * reference to the painter made by the paint handler, and is therefore usable only as long as that
 * painter lives.
 */
#pragma once

#include <QPainter>

#include "platform/gui/PaintTarget.h"

namespace tarn::qt {

// A system paint's surface: a painter on the widget being painted.
class TQtPaintTarget : public TPaintTarget {
 public:
  explicit TQtPaintTarget(QPainter& painter) : painter_(painter) {}

  void FillRect(const TRect& rect, TColor color) override;
  void Draw(TPoint at, const TPixels& image, const TRect& source) override;
  void DrawText(const TRect& box, std::string_view text, const TFont& font, TColor color) override;
  void DrawGradientText(TPoint pen, std::string_view text, const TFont& font, TColor top,
                        TColor bottom, int fromY, int toY) override;

 private:
  QPainter& painter_;
};

}  // namespace tarn::qt
