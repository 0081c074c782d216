/*
 * Writes fills and image copies straight into the target's rows and leaves text to a glyph cache.
 * Each drawing operation first cuts its area to Clip(), which keeps the row pointers inside the
 * image. The cache is built from the font at first use and dropped when the font changes, so
 * measuring and drawing share the same glyphs.
 */
#include "platform/gui/Canvas.h"

#include <algorithm>

#include "platform/gui/GlyphCache.h"

namespace tarn {
namespace {

// A premultiplied pixel over another, the result keeping the target's form.
TPixel Over(TPixel source, TPixel target, bool opaqueTarget) {
  const TPixel rest = 255 - PixelAlpha(source);
  // Alpha and green move down to the places of red and blue, so each call scales two channels, and
  // then move back. A source alpha of 255 leaves a rest of 0, so nothing of the target remains.
  const TPixel blended = source + (ScaleAlternateChannels(target >> 8, rest) << 8 |
                                   ScaleAlternateChannels(target, rest));
  return opaqueTarget ? blended | 0xFF000000U : blended;
}

}  // namespace

TCanvas::TCanvas(TPixels& target) : image_(target) {
  font_.OnChange = [this] { glyphs_.reset(); };
}

TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& rect, TColor color) {
  const TRect area = rect & Clip();
  const TPixel pixel = ToPixel(color);
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::fill_n(image_.Row(y) + area.Left, area.Width(), pixel);
  }
}

void TCanvas::Draw(int x, int y, const TPixels& source) {
  const TRect area = TRect::At({x, y}, source.Size()) & Clip();
  const bool blend = source.Format() == TPixelFormat::kArgb32Premultiplied;
  const bool opaqueTarget = image_.Format() == TPixelFormat::kRgb32;
  for (int row = area.Top; row < area.Bottom; ++row) {
    // Skips the source columns cut off on the left: with x at -5 and the area starting at 0,
    // copying begins at column 5.
    const TPixel* from = source.Row(row - y) + (area.Left - x);
    TPixel* to = image_.Row(row) + area.Left;
    if (!blend) {
      std::copy_n(from, area.Width(), to);
      continue;
    }
    for (int col = 0; col < area.Width(); ++col) to[col] = Over(from[col], to[col], opaqueTarget);
  }
}

TSize TCanvas::TextExtent(std::string_view text) {
  return {Glyphs().Width(text), Glyphs().Height()};
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  const TRect clip = Clip();
  if (clip.Empty()) return;
  Glyphs().Draw(image_, x, y, text, ToPixel(font_.Color()), clip);
}

// Characters ahead of the first difference stand where they stood: a counter
// that moves on redraws only its last digits.
TRect TCanvas::TextChange(TPoint before, std::string_view text, TPoint after,
                          std::string_view then) {
  std::size_t same = 0;
  if (before == after) {
    same = std::mismatch(text.begin(), text.end(), then.begin(), then.end()).first - text.begin();
    // Two different characters can share their first bytes: "é" (C3 A9) and "è" (C3 A8) first
    // differ at byte 1, a continuation byte, so same goes back to 0.
    while (same > 0 && same < text.size() && (text[same] & 0xC0) == 0x80)
      --same;  // whole characters
  }
  return Glyphs().Bounds(before.X, before.Y, text, same) |
         Glyphs().Bounds(after.X, after.Y, then, same);
}

TGlyphCache& TCanvas::Glyphs() {
  if (!glyphs_) glyphs_ = std::make_unique<TGlyphCache>(font_);
  return *glyphs_;
}

}  // namespace tarn
