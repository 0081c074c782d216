#pragma once

#include <QLinearGradient>
#include <QPainterPath>

class QPainter;

// Polished gold, faked with banded gradients across the metal.
namespace tarn::art {

// Gold running from `from` to `to`: bright at the top, a dark band below the
// middle, a warm reflection at the bottom. `light` scales the whole ramp.
QLinearGradient GoldGradient(QPointF from, QPointF to, double light = 1.0);

// Strokes the path as a gold moulding of the given width, with a dark line on
// either side so that it reads on any ground.
void GoldMoulding(QPainter& painter, const QPainterPath& path, double width, QPointF from,
                  QPointF to, double light = 1.0);

// A round gem set in gold, lit from the top left.
void Gem(QPainter& painter, QPointF centre, double radius, QColor color);

}  // namespace tarn::art
