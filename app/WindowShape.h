#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Pixels.h"

namespace tarn {

// The picture's rectangle without every pixel that has exactly the colour of
// its top-left pixel (the key colour), wherever it lies; built from runs of
// pixels row by row. A picture with alpha counts as drawn over black.
TRegion ShapeFromKeyColour(const TPixels& picture);

}  // namespace tarn
