#pragma once

// Images as plain pixel buffers that our own code draws on, so that every
// platform composes the same pixels. A pixel is 0xAARRGGBB in a 32-bit word,
// which in memory is the blue-green-red-alpha order of the usual 32-bit
// device-independent bitmaps; rows follow each other without padding.

#include <cstdint>
#include <vector>

#include "platform/gui/Geometry.h"

namespace tarn {

using TPixel = std::uint32_t;

enum class TPixelFormat {
  kRgb32,                // opaque: alpha is always 0xFF
  kArgb32Premultiplied,  // each colour channel already multiplied by alpha
};

constexpr TPixel PixelRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return 0xFF000000U | TPixel(red) << 16 | TPixel(green) << 8 | TPixel(blue);
}
constexpr std::uint8_t PixelAlpha(TPixel p) { return static_cast<std::uint8_t>(p >> 24); }
constexpr std::uint8_t PixelRed(TPixel p) { return static_cast<std::uint8_t>(p >> 16); }
constexpr std::uint8_t PixelGreen(TPixel p) { return static_cast<std::uint8_t>(p >> 8); }
constexpr std::uint8_t PixelBlue(TPixel p) { return static_cast<std::uint8_t>(p); }

// x * alpha / 255 for the channels in bits 0-7 and 16-23 at once, each
// rounded; neither can carry into the other.
constexpr TPixel ScaleAlternateChannels(TPixel x, TPixel alpha) {
  const TPixel t = (x & 0xFF00FF) * alpha;
  return ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
}

// A pixel with straight alpha in the premultiplied form, rounded as Qt
// rounds it, so that pictures look as they always did.
constexpr TPixel Premultiply(TPixel straight) {
  const TPixel alpha = PixelAlpha(straight);
  TPixel green = ((straight >> 8) & 0xFF) * alpha;
  green = (green + ((green >> 8) & 0xFF) + 0x80) & 0xFF00;
  return alpha << 24 | ScaleAlternateChannels(straight, alpha) | green;
}

class TPixels {
 public:
  TPixels() = default;
  // Starts transparent black, or opaque black in kRgb32.
  TPixels(TSize size, TPixelFormat format);

  int Width() const { return size_.Width; }
  int Height() const { return size_.Height; }
  TSize Size() const { return size_; }
  TRect Rect() const { return {0, 0, size_.Width, size_.Height}; }
  bool Empty() const { return pixels_.empty(); }
  TPixelFormat Format() const { return format_; }

  TPixel* Row(int y) { return pixels_.data() + Offset(0, y); }
  const TPixel* Row(int y) const { return pixels_.data() + Offset(0, y); }
  TPixel Pixel(int x, int y) const { return pixels_[Offset(x, y)]; }
  void SetPixel(int x, int y, TPixel pixel) { pixels_[Offset(x, y)] = pixel; }
  void Fill(TPixel pixel);

  // The part inside the image of rect, as an image of its own.
  TPixels Copy(const TRect& rect) const;

  friend bool operator==(const TPixels&, const TPixels&) = default;

 private:
  std::size_t Offset(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.Width) +
           static_cast<std::size_t>(x);
  }

  TSize size_;
  TPixelFormat format_ = TPixelFormat::kRgb32;
  std::vector<TPixel> pixels_;
};

// A decoded picture in the form drawing is fastest in: kRgb32 for a picture
// without an alpha channel, premultiplied otherwise. straight holds
// width * height pixels with straight (not premultiplied) alpha.
TPixels ToDrawingFormat(TSize size, const std::vector<TPixel>& straight, bool hasAlpha);

}  // namespace tarn
