#pragma once

// A control that draws itself in Paint on its canvas. Paint runs when the
// system asks for it, and a control may also call it directly: what it draws
// then reaches the window at once.

#include "platform/gui/Control.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/PaintTarget.h"
#include "platform/gui/Pixels.h"

namespace tarn {

class TBitmap;
class TGraphicControl;

class TControlCanvas {
 public:
  explicit TControlCanvas(TGraphicControl& owner) : owner_(owner) {}

  // Draws image with its top-left corner at (x, y) of the control.
  void Draw(int x, int y, const TPixels& image) { Draw(x, y, image, image.Rect()); }
  void Draw(int x, int y, const TBitmap& bitmap);
  // Draws the part source of image with its top-left corner at (x, y).
  void Draw(int x, int y, const TPixels& image, const TRect& source);

  // Only during a system paint; outside one they draw nothing.
  void TextRect(const TRect& box, std::string_view text, const TFont& font, TColor color);
  void GradientTextOut(TPoint pen, std::string_view text, const TFont& font, TColor top,
                       TColor bottom, int fromY, int toY);

 private:
  friend class TGraphicControl;
  TGraphicControl& owner_;
  TPaintTarget* target_ = nullptr;  // set while a system paint is under way
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TForm* parent = nullptr,
                           TControlBackground background = TControlBackground::kTransparent);

  TControlCanvas& Canvas() { return canvas_; }

 protected:
  virtual void Paint() {}
  // True while Paint runs for a paint the system asked for.
  bool InSystemPaint() const { return canvas_.target_ != nullptr; }

  void PaintOn(TPaintTarget& target) override;

 private:
  TControlCanvas canvas_{*this};
};

}  // namespace tarn
