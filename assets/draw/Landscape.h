#pragma once

#include <QRectF>

class QPainter;

namespace tarn::art {

// Paints a fantasy valley at dusk into the rectangle: a glowing sky, ranges of
// mountains fading into haze, a castle on a crag, mist and a dark forest.
void PaintLandscape(QPainter& painter, QRectF scene);

}  // namespace tarn::art
