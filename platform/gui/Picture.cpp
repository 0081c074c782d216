/*
 * Loads pictures from files or compiled-in resources through one shared decoding step and keeps
 * them as pixel buffers. The loaders assign the new image only once decoding has succeeded, so an
 * exception leaves the old one in place. A TPicture also ends each replacement in Changed, which
 * tells its owner; a TBitmap changes silently.
 */
#include "platform/gui/Picture.h"

#include <string>
#include <utility>

#include "platform/gui/ImageCodec.h"
#include "platform/os/FileStream.h"

namespace tarn {
namespace {

TPixels Decode(std::string_view data, std::string_view name) {
  const auto decoded = DecodeImage(data);
  if (!decoded) throw EInvalidGraphic("Invalid picture: " + std::string(name));
  return ToDrawingFormat(decoded->Size, decoded->Straight, decoded->HasAlpha);
}

}  // namespace

TPixels LoadImageFile(std::string_view path) {
  TFileStream file(path, TFileMode::fmOpenRead);
  std::string data(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadBuffer(data.data(), data.size());
  return Decode(data, path);
}

TPixels LoadImageResource(std::string_view resourcePath) {
  // Only a name with a leading colon is looked up; one such as "skin/play.png" goes straight to
  // EResNotFound.
  const auto data = resourcePath.starts_with(':') ? ReadResource(resourcePath) : std::nullopt;
  if (!data) throw EResNotFound("Resource " + std::string(resourcePath) + " not found");
  return Decode(*data, resourcePath);
}

void TBitmap::SetSize(int width, int height) {
  // Returning here keeps the format as well: a loaded picture with alpha stays premultiplied,
  // while a new size gives an opaque buffer.
  if (width == image_.Width() && height == image_.Height()) return;
  image_ = TPixels({width, height}, TPixelFormat::kRgb32);
  image_.Fill(PixelRGB(255, 255, 255));
}

void TBitmap::Assign(const TBitmap& source) { image_ = source.image_; }

void TBitmap::LoadFromFile(std::string_view path) { image_ = LoadImageFile(path); }

void TBitmap::LoadFromResource(std::string_view resourcePath) {
  image_ = LoadImageResource(resourcePath);
}

void TBitmap::SetImage(TPixels image) { image_ = std::move(image); }

void TPicture::Assign(const TPicture& source) {
  // Only the pixels are taken over; each picture keeps its own OnChange.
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

void TPicture::SetImage(TPixels image) {
  image_ = std::move(image);
  Changed();
}

void TPicture::Changed() {
  // Calling an empty std::function would throw, so a picture without a listener skips it.
  if (OnChange) OnChange();
}

}  // namespace tarn
