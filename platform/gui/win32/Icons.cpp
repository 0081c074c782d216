/*
 * Builds a system icon from the picture whose width is nearest to the size asked for. The picture
 * is not scaled, so the icon may differ from that size. MakeIcon chooses it, and IconOf copies it
 * into a new bitmap, passing each pixel through Unpremultiply.
 */
#include "platform/gui/win32/Icons.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gui/win32/Dib.h"

namespace tarn::win32 {
namespace {

// Icons take straight alpha.
TPixel Unpremultiply(TPixel pixel) {
  const TPixel alpha = PixelAlpha(pixel);
  // Alpha 0 would divide by zero, and at 255 both forms are equal.
  if (alpha == 0 || alpha == 255) return pixel;
  auto channel = [alpha](std::uint8_t c) {
    // Half of alpha is added to round: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
    // cap stops a channel larger than its alpha from spilling into its neighbour.
    return std::min<TPixel>(255, (c * 255U + alpha / 2) / alpha);
  };
  return alpha << 24 | channel(PixelRed(pixel)) << 16 | channel(PixelGreen(pixel)) << 8 |
         channel(PixelBlue(pixel));
}

// The colour bitmap is in no device context: the system reads it there.
TIconHandle IconOf(const TPixels& image) {
  const BITMAPINFO bitmapInfo = TopDownBitmapInfo(image.Size());
  void* bits = nullptr;
  const TBitmapHandle color(
      ::CreateDIBSection(nullptr, &bitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (color == nullptr) return nullptr;
  auto* out = static_cast<TPixel*>(bits);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) *out++ = Unpremultiply(image.Pixel(x, y));
  }
  // The alpha channel decides; the mask only has to be there.
  const TBitmapHandle mask(::CreateBitmap(image.Width(), image.Height(), 1, 1, nullptr));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color.get();
  info.hbmMask = mask.get();
  // The system copies both bitmaps, so ours may be freed on return.
  return TIconHandle(::CreateIconIndirect(&info));
}

}  // namespace

TIconHandle MakeIcon(const TIcon& icon, int size) {
  const auto closest = std::min_element(
      icon.Images.begin(), icon.Images.end(), [size](const TPixels& a, const TPixels& b) {
        return std::abs(a.Width() - size) < std::abs(b.Width() - size);
      });
  if (closest == icon.Images.end() || closest->Empty()) return nullptr;
  return IconOf(*closest);
}

}  // namespace tarn::win32
