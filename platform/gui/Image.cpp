#include "platform/gui/Image.h"

namespace tarn {

TImage::TImage(QWidget* parent) : TGraphicControl(parent) {
  picture_.OnChange = [this] { update(); };
}

void TImage::Paint() { Canvas().Draw(0, 0, picture_.Image()); }

}  // namespace tarn
