/*
 * The setters store their value and call Invalidate; the drawing is left to Paint, which works
 * from the stored values.
 */
#include "platform/gui/Label.h"

#include <utility>

namespace tarn {

TLabel::TLabel(TForm* parent) : TGraphicControl(parent) {}

void TLabel::SetCaption(std::string text) {
  caption_ = std::move(text);
  Invalidate();
}

void TLabel::SetTextColor(TColor color) {
  color_ = color;
  Invalidate();
}

void TLabel::Paint() { Canvas().TextRect(ClientRect(), caption_, Font(), color_); }

}  // namespace tarn
