#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

// Picture buffers and the few effects QPainter lacks.
namespace tarn::art {

// A transparent premultiplied canvas to paint on.
QImage NewCanvas(QSize size);

// A painter with antialiasing on everything.
void Smooth(class QPainter& painter);

// Softens the image in place, close to a gaussian blur of the given radius.
void Blur(QImage& image, int radius);

// Paints a soft shadow of the path: filled in the colour, blurred, offset.
void DropShadow(QPainter& painter, const QPainterPath& path, QColor color, int radius,
                QPointF offset);

// Paints a soft glow around the path (a shadow without offset, in any colour).
void Glow(QPainter& painter, const QPainterPath& path, QColor color, int radius);

// The 24-bit picture of a painted canvas: pixels at least half covered keep
// their colour laid over the edge colour; all others become the key colour.
QImage FlattenOnKey(const QImage& art, QColor key, QColor edge);

// The 24-bit picture of a fully covered canvas.
QImage Opaque(const QImage& art);

}  // namespace tarn::art
