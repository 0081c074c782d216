#pragma once

// Between our own value types and Qt's, for the Qt implementation alone.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <string_view>

#include "platform/gui/Geometry.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pixels.h"

namespace tarn::qt {

// An empty rectangle becomes Qt's null rectangle.
QRect ToQRect(const TRect& rect);
TRect FromQRect(const QRect& rect);
inline QPoint ToQPoint(TPoint p) { return {p.X, p.Y}; }
inline TPoint FromQPoint(QPoint p) { return {p.x(), p.y()}; }

QString ToQString(std::string_view text);

// Qt's view of our pixels, sharing their memory: the pixels must outlive it,
// and drawing on the writable view changes them.
QImage ImageView(const TPixels& pixels);
QImage WritableImageView(TPixels& pixels);

QFont ToQFont(const TFont& font);

}  // namespace tarn::qt
