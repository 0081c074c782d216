#pragma once

// Pictures as our own pixel buffers: TBitmap (with a canvas to draw on) and
// TPicture (what a picture control shows). Both load PNG, with alpha, from
// files or from the pictures compiled into the program.

#include <functional>
#include <string_view>

#include "platform/gui/Canvas.h"
#include "platform/gui/Pixels.h"
#include "platform/os/Errors.h"

namespace tarn {

// The data could not be decoded as a picture.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A resource path named nothing compiled into the program.
class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

// The image of a file in the system's path form; EFOpenError when it cannot be
// opened, EInvalidGraphic when it is no picture. Opaque pictures come back as
// kRgb32, the others premultiplied, the formats drawing is fastest in.
TPixels LoadImageFile(std::string_view path);
// The same for a resource path such as ":/skin/play.png".
TPixels LoadImageResource(std::string_view resourcePath);

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return image_.Width(); }
  int Height() const { return image_.Height(); }
  bool Empty() const { return image_.Empty(); }

  // A new size starts white; the same size keeps the pixels.
  void SetSize(int width, int height);
  void Assign(const TBitmap& source);
  void LoadFromFile(std::string_view path);
  void LoadFromResource(std::string_view resourcePath);
  void SetImage(TPixels image);

  const TPixels& Image() const { return image_; }
  TCanvas& Canvas() { return canvas_; }

 private:
  TPixels image_;
  TCanvas canvas_{image_};
};

class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  int Width() const { return image_.Width(); }
  int Height() const { return image_.Height(); }
  bool Empty() const { return image_.Empty(); }

  // Each of these replaces the picture and raises OnChange.
  void Assign(const TPicture& source);
  void LoadFromFile(std::string_view path);
  void LoadFromResource(std::string_view resourcePath);
  void SetImage(TPixels image);

  const TPixels& Image() const { return image_; }

  std::function<void()> OnChange;

 private:
  void Changed();

  TPixels image_;
};

}  // namespace tarn
