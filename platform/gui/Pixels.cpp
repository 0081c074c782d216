/*
 * Allocates, fills, crops and converts pixel buffers whose rows are packed one after another,
 * which lets whole images be handled as one run of pixels.
 */
#include "platform/gui/Pixels.h"

#include <algorithm>

namespace tarn {

TPixels::TPixels(TSize size, TPixelFormat format) : format_(format) {
  if (size.Empty()) return;
  size_ = size;
  // Offset multiplies by the stored width, so size_ has to be set first; a 3 by 2 image gets 6
  // pixels.
  pixels_.assign(Offset(0, size.Height), format == TPixelFormat::kRgb32 ? 0xFF000000U : 0U);
}

void TPixels::Fill(TPixel pixel) { std::fill(pixels_.begin(), pixels_.end(), pixel); }

TPixels TPixels::Copy(const TRect& rect) const {
  // Clipping first keeps the row copies below inside the source buffer.
  const TRect part = rect & Rect();
  TPixels copy(part.Size(), format_);
  for (int y = 0; y < part.Height(); ++y) {
    const TPixel* from = Row(part.Top + y) + part.Left;
    std::copy(from, from + part.Width(), copy.Row(y));
  }
  return copy;
}

TPixels ToDrawingFormat(TSize size, const std::vector<TPixel>& straight, bool hasAlpha) {
  TPixels image(size, hasAlpha ? TPixelFormat::kArgb32Premultiplied : TPixelFormat::kRgb32);
  if (image.Empty()) return image;
  TPixel* to = image.Row(0);
  // Taking the smaller count keeps both buffers in bounds; pixels missing from straight stay as
  // the constructor left them.
  const std::size_t count = std::min(straight.size(), static_cast<std::size_t>(size.Width) *
                                                          static_cast<std::size_t>(size.Height));
  for (std::size_t i = 0; i < count; ++i) {
    // Half-transparent red 0x80FF0000 becomes 0x80800000; without alpha the top byte is forced to
    // 0xFF, as kRgb32 requires.
    to[i] = hasAlpha ? Premultiply(straight[i]) : straight[i] | 0xFF000000U;
  }
  return image;
}

}  // namespace tarn
