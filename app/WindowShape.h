#pragma once

#include <QImage>
#include <QRegion>

namespace tarn {

// The picture's rectangle without every pixel that has exactly the colour of
// its top-left pixel (the key colour), wherever it lies; built from runs of
// pixels row by row.
QRegion ShapeFromKeyColour(const QImage& picture);

}  // namespace tarn
