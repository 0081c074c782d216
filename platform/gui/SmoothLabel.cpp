/*
 * Draws a gradient caption aligned to the label's bottom edge. The setters store values and
 * invalidate, and Paint measures the text anew each time, so no layout has to be kept in step with
 * the font or size.
 */
#include "platform/gui/SmoothLabel.h"

#include <utility>

#include "platform/gui/PaintTarget.h"

namespace tarn {

TSmoothLabel::TSmoothLabel(TForm* parent) : TGraphicControl(parent) {}

void TSmoothLabel::SetCaption(std::string text) {
  caption_ = std::move(text);
  Invalidate();
}

void TSmoothLabel::SetColors(TColor start, TColor end) {
  start_ = start;
  end_ = end;
  Invalidate();
}

void TSmoothLabel::SetPlacement(Placement placement) {
  placement_ = placement;
  Invalidate();
}

// The text sits on the bottom edge: its descent is the last the label shows.
void TSmoothLabel::Paint() {
  if (caption_.empty()) return;
  const TTextMetrics metrics = MeasureText(Font(), caption_);
  // With height 20, descent 4 and ascent 12 the baseline is 16 and the gradient runs from 4 to 20.
  const int baseline = Height() - metrics.Descent;
  int x = 0;
  // Text wider than the label gives a negative x: 140 in a width of 100 starts at -20, overhanging
  // both sides equally.
  if (placement_ == Placement::BottomCenter) x = (Width() - metrics.Width) / 2;
  if (placement_ == Placement::BottomRight) x = Width() - metrics.Width;
  Canvas().GradientTextOut({x, baseline}, caption_, Font(), start_, end_, baseline - metrics.Ascent,
                           baseline + metrics.Descent);
}

}  // namespace tarn
