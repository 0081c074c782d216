/*
 * Turns encoded image bytes into straight-alpha pixels, and reads files held in Qt's resource
 * system.
 */
#include "platform/gui/ImageCodec.h"

#include <QFile>
#include <QImage>

#include "platform/gui/qt/Convert.h"

namespace tarn {

std::optional<TDecodedImage> DecodeImage(std::string_view data) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()),
                          static_cast<int>(data.size()))) {
    return std::nullopt;
  }
  // Transparency is noted from the image as loaded: once converted to ARGB32, it would report an
  // alpha channel for every picture.
  TDecodedImage decoded{{image.width(), image.height()}, {}, image.hasAlphaChannel()};
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  decoded.Straight.reserve(static_cast<std::size_t>(straight.width()) * straight.height());
  for (int y = 0; y < straight.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    decoded.Straight.insert(decoded.Straight.end(), row, row + straight.width());
  }
  return decoded;
}

std::optional<std::string> ReadResource(std::string_view name) {
  QFile file(qt::ToQString(name));
  // Only names that start with a colon, Qt's resource prefix, are opened; a plain disk path gives
  // nothing.
  if (!file.fileName().startsWith(u':') || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

}  // namespace tarn
