/*
 * Turns drawing requests in a control's or the form's own coordinates into changes to a shared
 * bitmap: origin_ is added to positions, and clip_ bounds what may be touched. Fills, images and
 * gradient text write the pixels directly through View(), while plain text is drawn by GDI on the
 * bitmap's device context. Both ways reach the same memory, so GDI's queued work is flushed where
 * they meet.
 */
#include "platform/gui/win32/DibPaintTarget.h"

#include <algorithm>

#include "platform/gui/win32/GdiText.h"
#include "platform/os/Text-win32.h"

namespace tarn::win32 {
namespace {

// The straight colour between top and bottom at fraction t.
TPixel Mix(TPixel top, TPixel bottom, double t) {
  // The difference is taken as int, so a falling channel works too, and 0.5 rounds to nearest:
  // from 20 to 10 at t = 0.25 gives 20 - 2.5 + 0.5 = 18.
  auto channel = [t](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(a + (b - a) * t + 0.5);
  };
  return PixelRGB(channel(PixelRed(top), PixelRed(bottom)),
                  channel(PixelGreen(top), PixelGreen(bottom)),
                  channel(PixelBlue(top), PixelBlue(bottom)));
}

}  // namespace

// The clip is cut to the bitmap here because FillRect writes rows without checking bounds again.
TDibPaintTarget::TDibPaintTarget(TDib& dib, TPoint origin, const TRect& clip)
    : dib_(dib), origin_(origin), clip_(clip & dib.Rect()) {}

TPixelView TDibPaintTarget::View() const {
  ::GdiFlush();
  return {dib_.Row(0), dib_.Size()};
}

void TDibPaintTarget::FillRect(const TRect& rect, TColor color) {
  const TRect area = rect.Translated(origin_) & clip_;
  const TPixelView view = View();
  const TPixel pixel = ToPixel(color);
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::fill(view.Row(y) + area.Left, view.Row(y) + area.Right, pixel);
  }
}

void TDibPaintTarget::Draw(TPoint at, const TPixels& image, const TRect& source) {
  DrawPixels(View(), at + origin_, image, source, clip_);
}

// GDI draws straight on the buffer, lines broken at line feeds.
void TDibPaintTarget::DrawText(const TRect& box, std::string_view text, const TFont& font,
                               TColor color) {
  const HDC dc = dib_.Dc();
  const TSavedDc saved(dc);
  ::IntersectClipRect(dc, clip_.Left, clip_.Top, clip_.Right, clip_.Bottom);
  const TFontHandle gdiFont = MakeGdiFont(font);
  const TSelection selected(dc, gdiFont.get());
  ::SetTextColor(dc, ColorToRGB(color));
  ::SetBkMode(dc, TRANSPARENT);
  const std::wstring wide = ToWide(text);
  const TRect onDib = box.Translated(origin_);
  RECT rect{onDib.Left, onDib.Top, onDib.Right, onDib.Bottom};
  ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect,
              DT_LEFT | DT_TOP | DT_NOCLIP | DT_NOPREFIX);
  ::GdiFlush();
}

void TDibPaintTarget::DrawGradientText(TPoint pen, std::string_view text, const TFont& font,
                                       TColor top, TColor bottom, int fromY, int toY) {
  const TFontDc fontDc(font);
  const std::wstring wide = ToWide(text);
  const TPoint penOnDib = pen + origin_;
  const TRect box = TextBox(fontDc, wide).Translated(penOnDib);
  const TCoverage coverage = TextCoverage(fontDc, wide, penOnDib, box);
  const TPixel topPixel = ToPixel(top);
  const TPixel bottomPixel = ToPixel(bottom);
  // BlendCoverage passes rows of the buffer, so the start of the gradient is moved there as well.
  const int from = fromY + origin_.Y;
  const int span = toY - fromY;
  BlendCoverage(View(), coverage, box.TopLeft(), clip_, [&](int y) {
    // With fromY 10, toY 30 and origin_.Y 100, row 115 gets (115 - 110) / 20 = 0.25. An empty span
    // would divide by zero and becomes a hard step at from instead.
    const double t = span == 0 ? (y < from ? 0.0 : 1.0)
                               : std::clamp(static_cast<double>(y - from) / span, 0.0, 1.0);
    return Mix(topPixel, bottomPixel, t);
  });
}

}  // namespace tarn::win32
