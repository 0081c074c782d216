/*
 * Puts images and tinted text coverage on a target's pixels. Both functions first cut the area to
 * the clip and the target, then walk it in target coordinates and translate back to find their
 * input.
 */
#include "platform/gui/win32/PixelView.h"

#include <algorithm>
#include <cstring>

namespace tarn::win32 {

void DrawPixels(const TPixelView& target, TPoint at, const TPixels& image, const TRect& source,
                const TRect& clip) {
  const TRect from = source & image.Rect();
  // Taken from the uncut source, so a source reaching outside the image keeps its place: with at.X
  // 10 and source.Left -3, image column 0 lands on 13.
  const TPoint shift = at - source.TopLeft();
  const TRect to = from.Translated(shift) & clip & target.Rect();
  if (to.Empty()) return;
  const bool opaque = image.Format() == TPixelFormat::kRgb32;
  for (int y = to.Top; y < to.Bottom; ++y) {
    const TPixel* in = image.Row(y - shift.Y) + (to.Left - shift.X);
    TPixel* out = target.Row(y) + to.Left;
    if (opaque) {
      std::memcpy(out, in, static_cast<std::size_t>(to.Width()) * sizeof(TPixel));
    } else {
      for (int x = 0; x < to.Width(); ++x) out[x] = Over(in[x], out[x]);
    }
  }
}

void BlendCoverage(const TPixelView& target, const TCoverage& coverage, TPoint at,
                   const TRect& clip, const std::function<TPixel(int y)>& shade) {
  const TRect to = TRect::At(at, coverage.Size) & clip & target.Rect();
  for (int y = to.Top; y < to.Bottom; ++y) {
    // One colour serves a whole row, so shade runs once per row, with y in target coordinates.
    const TPixel color = shade(y);
    const std::uint8_t* in =
        coverage.Alpha.data() + static_cast<std::ptrdiff_t>(y - at.Y) * coverage.Size.Width;
    TPixel* out = target.Row(y);
    for (int x = to.Left; x < to.Right; ++x) {
      const TPixel alpha = in[x - at.X];
      if (alpha == 0) continue;
      // Multiplies the colour by its coverage, as Over is given premultiplied pixels. Green is
      // shifted down to be scaled and then back; the mask keeps the colour's own alpha out of the
      // top byte, which already holds the coverage.
      const TPixel source = alpha << 24 | ScaleAlternateChannels(color, alpha) |
                            ((ScaleAlternateChannels(color >> 8, alpha) << 8) & 0xFF00);
      out[x] = Over(source, out[x]);
    }
  }
}

}  // namespace tarn::win32
