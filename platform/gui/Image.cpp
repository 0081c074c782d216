/*
 * Hooks the picture's change callback to Invalidate, so that replacing the picture leads to a
 * Paint.
 */
#include "platform/gui/Image.h"

namespace tarn {

TImage::TImage(TForm* parent) : TGraphicControl(parent) {
  picture_.OnChange = [this] { Invalidate(); };
}

void TImage::Paint() { Canvas().Draw(0, 0, picture_.Image()); }

}  // namespace tarn
