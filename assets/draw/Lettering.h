#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// Raised gold capitals, as cast on the launcher's plates.
namespace tarn::art {

// A free serif face, the first of several that is installed.
QFont SerifFont(double pixelSize, QFont::Weight weight = QFont::Bold);

// The outline of the text, centred in the box, letters spread by `spacing` pixels.
QPainterPath CentredText(const QString& text, const QFont& font, QRectF box, double spacing);

// Paints the outline as raised gold lettering; `light` above 1 makes it glow.
void RaisedGoldText(QPainter& painter, const QPainterPath& text, double light);

}  // namespace tarn::art
