/*
 * Rasterises text through GDI in two ways. Single glyphs come from the font's grey outlines as
 * coverage with a margin, while whole strings go through the layout helpers, which measure a box,
 * fill a coverage for it and blend that into the target. Both ways use the one font device context
 * that the rasterizer holds.
 */
#include "platform/gui/TextRasterizer.h"

#include <vector>

#include "platform/gui/win32/GdiText.h"
#include "platform/gui/win32/PixelView.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

// GetGlyphOutline's grey levels run from 0 to 64.
constexpr int kGrayLevels = 64;
// Around the ink, as the glyph cache expects.
constexpr int kMargin = 2;

// GetGlyphOutline's rows are padded to whole 32-bit words.
std::size_t GrayRowBytes(UINT width) {
  // Rounds up to a multiple of 4: a width of 5 gives 8, and 8 stays 8.
  return (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
}

// Source rows are padded and target rows are not, so the two advance by different strides. A 3 by
// 5 glyph becomes 7 by 9, with the border left at zero.
TCoverage WithMargin(const std::vector<BYTE>& gray, UINT width, UINT height) {
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  TCoverage coverage{{w + 2 * kMargin, h + 2 * kMargin}, {}};
  coverage.Alpha.assign(static_cast<std::size_t>(coverage.Size.Width) * coverage.Size.Height, 0);
  for (int y = 0; y < h; ++y) {
    const BYTE* in = gray.data() + static_cast<std::size_t>(y) * GrayRowBytes(width);
    std::uint8_t* out = coverage.Alpha.data() +
                        static_cast<std::size_t>(y + kMargin) * coverage.Size.Width + kMargin;
    for (int x = 0; x < w; ++x) {
      // Scales with rounding to the nearest: level 32 gives (8160 + 32) / 64 = 128, and 64 gives
      // 255.
      out[x] = static_cast<std::uint8_t>((in[x] * 255 + kGrayLevels / 2) / kGrayLevels);
    }
  }
  return coverage;
}

class TGdiTextRasterizer : public TTextRasterizer {
 public:
  explicit TGdiTextRasterizer(const TFont& font) : font_(font) {}

  int Ascent() const override { return static_cast<int>(font_.Metrics().tmAscent); }
  int Height() const override { return static_cast<int>(font_.Metrics().tmHeight); }

  TGlyphImage Glyph(char16_t c) override {
    static const MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics{};
    TGlyphImage glyph;
    // Without a buffer the call returns the size needed and fills the metrics, so a blank such as
    // a space still gets its advance.
    const DWORD size =
        ::GetGlyphOutlineW(font_.Get(), c, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &kIdentity);
    glyph.Advance = metrics.gmCellIncX;
    // No ink, or a character the font cannot draw this way.
    if (size == 0 || size == GDI_ERROR) return glyph;
    std::vector<BYTE> gray(size);
    // The size test keeps WithMargin from reading past the buffer, since it goes by the metrics of
    // this second call.
    if (::GetGlyphOutlineW(font_.Get(), c, GGO_GRAY8_BITMAP, &metrics, size, gray.data(),
                           &kIdentity) == GDI_ERROR ||
        gray.size() < GrayRowBytes(metrics.gmBlackBoxX) * metrics.gmBlackBoxY) {
      return glyph;
    }
    glyph.Coverage = WithMargin(gray, metrics.gmBlackBoxX, metrics.gmBlackBoxY);
    // GDI measures the origin upwards from the baseline, the offset runs downwards: an origin y of
    // 10 gives -12 with the margin.
    glyph.Offset = {metrics.gmptGlyphOrigin.x - kMargin, -metrics.gmptGlyphOrigin.y - kMargin};
    return glyph;
  }

  int LaidOutWidth(std::string_view text) override { return win32::TextWidth(font_, ToWide(text)); }

  TRect LaidOutInk(std::string_view text) override {
    const std::wstring wide = ToWide(text);
    const TRect box = win32::TextBox(font_, wide);
    return win32::InkBounds(win32::TextCoverage(font_, wide, {0, 0}, box), box);
  }

  void DrawLaidOut(TPixels& target, TPoint pen, std::string_view text, TPixel color,
                   const TRect& clip) override {
    const std::wstring wide = ToWide(text);
    const TRect box = win32::TextBox(font_, wide).Translated(pen);
    // The same pen goes into the box and the coverage, so that the coverage's top-left corner is
    // the box's.
    const TCoverage coverage = win32::TextCoverage(font_, wide, pen, box);
    win32::BlendCoverage(win32::ViewOf(target), coverage, box.TopLeft(), clip,
                         [color](int) { return color; });
  }

 private:
  win32::TFontDc font_;
};

}  // namespace

std::unique_ptr<TTextRasterizer> MakeTextRasterizer(const TFont& font) {
  return std::make_unique<TGdiTextRasterizer>(font);
}

}  // namespace tarn
