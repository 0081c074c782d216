#pragma once

#include "platform/gui/PaintTarget.h"
#include "platform/gui/win32/Dib.h"
#include "platform/gui/win32/PixelView.h"

namespace tarn::win32 {

// A system paint's surface: the window's back buffer, seen from a control or
// the form at origin on it, drawn on only inside clip (buffer coordinates).
class TDibPaintTarget : public TPaintTarget {
 public:
  TDibPaintTarget(TDib& dib, TPoint origin, const TRect& clip);

  void FillRect(const TRect& rect, TColor color) override;
  void Draw(TPoint at, const TPixels& image, const TRect& source) override;
  void DrawText(const TRect& box, std::string_view text, const TFont& font, TColor color) override;
  void DrawGradientText(TPoint pen, std::string_view text, const TFont& font, TColor top,
                        TColor bottom, int fromY, int toY) override;

 private:
  TPixelView View() const;

  TDib& dib_;
  TPoint origin_;
  TRect clip_;
};

}  // namespace tarn::win32
