#pragma once

// Pixels in someone else's memory (a bitmap section or a TPixels), and the
// blending our own code does on them, the same as the neutral canvas does.

#include <cstddef>
#include <functional>

#include "platform/gui/Geometry.h"
#include "platform/gui/Pixels.h"
#include "platform/gui/TextRasterizer.h"

namespace tarn::win32 {

struct TPixelView {
  TPixel* First = nullptr;
  TSize Size;

  TRect Rect() const { return {0, 0, Size.Width, Size.Height}; }
  TPixel* Row(int y) const { return First + static_cast<std::ptrdiff_t>(y) * Size.Width; }
};

inline TPixelView ViewOf(TPixels& pixels) {
  return pixels.Empty() ? TPixelView{} : TPixelView{pixels.Row(0), pixels.Size()};
}

// Premultiplied source over target.
constexpr TPixel Over(TPixel source, TPixel target) {
  const TPixel rest = 255 - PixelAlpha(source);
  return source +
         (ScaleAlternateChannels(target >> 8, rest) << 8 | ScaleAlternateChannels(target, rest));
}

// Copies (opaque image) or blends (premultiplied) the part source of image
// with its top-left corner at at, changing no pixel outside clip.
void DrawPixels(const TPixelView& target, TPoint at, const TPixels& image, const TRect& source,
                const TRect& clip);

// Blends through coverage, its top-left corner at at, the opaque colour
// shade gives for each row of target; no pixel outside clip changes.
void BlendCoverage(const TPixelView& target, const TCoverage& coverage, TPoint at,
                   const TRect& clip, const std::function<TPixel(int y)>& shade);

}  // namespace tarn::win32
