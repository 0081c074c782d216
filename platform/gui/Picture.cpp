#include "platform/gui/Picture.h"

#include <QByteArray>
#include <QFile>
#include <string>

#include "platform/os/FileStream.h"

namespace tarn {
namespace {

QImage ToDrawingFormat(const QImage& image) {
  if (image.isNull()) return image;
  const auto format =
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  return image.format() == format ? image : image.convertToFormat(format);
}

QImage Decode(const QByteArray& data, std::string_view name) {
  QImage image;
  if (!image.loadFromData(data)) {
    throw EInvalidGraphic("Invalid picture: " + std::string(name));
  }
  return ToDrawingFormat(image);
}

}  // namespace

QImage LoadImageFile(std::string_view path) {
  TFileStream file(path, TFileMode::fmOpenRead);
  QByteArray data(static_cast<qsizetype>(file.Size()), Qt::Uninitialized);
  file.ReadBuffer(data.data(), static_cast<std::size_t>(data.size()));
  return Decode(data, path);
}

QImage LoadImageResource(std::string_view resourcePath) {
  QFile file(QString::fromUtf8(resourcePath.data(), static_cast<qsizetype>(resourcePath.size())));
  if (!file.fileName().startsWith(u':') || !file.open(QIODevice::ReadOnly)) {
    throw EResNotFound("Resource " + std::string(resourcePath) + " not found");
  }
  return Decode(file.readAll(), resourcePath);
}

void TBitmap::SetSize(int width, int height) {
  if (width == image_.width() && height == image_.height()) return;
  if (width <= 0 || height <= 0) {
    image_ = QImage();
    return;
  }
  image_ = QImage(width, height, QImage::Format_RGB32);
  image_.fill(Qt::white);
}

void TBitmap::Assign(const TBitmap& source) { image_ = source.image_; }

void TBitmap::LoadFromFile(std::string_view path) { image_ = LoadImageFile(path); }

void TBitmap::LoadFromResource(std::string_view resourcePath) {
  image_ = LoadImageResource(resourcePath);
}

void TBitmap::SetImage(const QImage& image) { image_ = ToDrawingFormat(image); }

void TPicture::Assign(const TPicture& source) {
  image_ = source.image_;
  Changed();
}

void TPicture::LoadFromFile(std::string_view path) {
  image_ = LoadImageFile(path);
  Changed();
}

void TPicture::LoadFromResource(std::string_view resourcePath) {
  image_ = LoadImageResource(resourcePath);
  Changed();
}

void TPicture::SetImage(const QImage& image) {
  image_ = ToDrawingFormat(image);
  Changed();
}

void TPicture::Changed() {
  if (OnChange) OnChange();
}

}  // namespace tarn
