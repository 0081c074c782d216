/*
 * Sends a control's drawing to one of two places. While PaintOn has a target bound, images and
 * text go there; when Paint is called directly, images go to the peer's DrawNow and text is
 * skipped.
 */
#include "platform/gui/GraphicControl.h"

#include "platform/gui/Picture.h"

namespace tarn {

void TControlCanvas::Draw(int x, int y, const TPixels& image, const TRect& source) {
  const TRect part = source & image.Rect();
  if (part.Empty()) return;
  // Shifts by whatever was cut off the source's left and top: a source starting at -2 drawn at x 5
  // lands at 7.
  const TPoint to = TPoint{x, y} + part.TopLeft() - source.TopLeft();
  if (target_ != nullptr) {
    target_->Draw(to, image, part);
  } else {
    owner_.Peer().DrawNow(to, image, part);
  }
}

void TControlCanvas::Draw(int x, int y, const TBitmap& bitmap) { Draw(x, y, bitmap.Image()); }

void TControlCanvas::TextRect(const TRect& box, std::string_view text, const TFont& font,
                              TColor color) {
  if (target_ != nullptr) target_->DrawText(box, text, font, color);
}

void TControlCanvas::GradientTextOut(TPoint pen, std::string_view text, const TFont& font,
                                     TColor top, TColor bottom, int fromY, int toY) {
  if (target_ != nullptr) target_->DrawGradientText(pen, text, font, top, bottom, fromY, toY);
}

TGraphicControl::TGraphicControl(TForm* parent, TControlBackground background)
    : TControl(parent, background) {}

void TGraphicControl::PaintOn(TPaintTarget& target) {
  canvas_.target_ = &target;
  // Unbinds even if Paint throws, so no later draw uses a target whose paint has ended.
  struct Unbind {
    TControlCanvas& Canvas;
    ~Unbind() { Canvas.target_ = nullptr; }
  } unbind{canvas_};
  Paint();
}

}  // namespace tarn
