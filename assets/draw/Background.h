#pragma once

#include <QImage>

namespace tarn::art {

// The window's background, 830 x 424 and 24-bit: the key colour outside the
// frame, the painted frame and landscape inside.
QImage DrawBackground();

}  // namespace tarn::art
