#pragma once

#include <QImage>

namespace tarn::art {

// The filled progress bar, 811 x 24 and 24-bit: molten gold with a bright
// crest, shown uncovered in proportion to the progress.
QImage DrawBar();

}  // namespace tarn::art
