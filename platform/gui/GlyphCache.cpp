#include "platform/gui/GlyphCache.h"

#include <cmath>

#include "platform/gui/Graphics.h"

namespace tarn {
namespace {

constexpr char32_t kFirstCached = 0x20;
constexpr char32_t kPastCached = 0x300;  // Latin blocks; combining marks start here
constexpr std::size_t kLongestCached = 64;

// x * alpha / 255 for the red and blue (or the green) channels of a pixel at
// once, each rounded; no channel can carry into the next.
inline TPixel Scale(TPixel x, TPixel alpha, TPixel mask) {
  TPixel t = (x & mask) * alpha;
  return ((t + ((t >> 8) & mask) + (0x800080 & mask)) >> 8) & mask;
}

// Halves round up, as pen positions always have.
int RoundPen(double pen) { return static_cast<int>(std::floor(pen + 0.5)); }

// A premultiplied source over an opaque pixel. Each sum stays within its
// channel: the source's share and the pixel's share, each rounded, never
// exceed 255 together.
void Compose(TPixels& target, TPoint at, const TPixels& source, const TRect& clip) {
  const TRect area = TRect::At(at, source.Size()) & clip;
  for (int row = area.Top; row < area.Bottom; ++row) {
    TPixel* pixel = target.Row(row);
    const TPixel* ink = source.Row(row - at.Y) - at.X;
    for (int col = area.Left; col < area.Right; ++col) {
      // Exact at both ends, so no branches: no ink keeps the pixel, full ink replaces it.
      const TPixel rest = 255 - PixelAlpha(ink[col]);
      pixel[col] = 0xFF000000U | ((ink[col] & 0xFFFFFF) + Scale(pixel[col], rest, 0xFF00FF) +
                                  Scale(pixel[col], rest, 0x00FF00));
    }
  }
}

// The smallest part of a coverage mask that holds all its ink.
TRect InkBounds(const TCoverage& mask) {
  TRect ink;
  for (int y = 0; y < mask.Size.Height; ++y) {
    const std::uint8_t* row = mask.Alpha.data() + static_cast<std::size_t>(y) * mask.Size.Width;
    for (int x = 0; x < mask.Size.Width; ++x) {
      if (row[x] != 0) ink = ink | TRect{x, y, x + 1, y + 1};
    }
  }
  return ink;
}

TCoverage CutTo(const TCoverage& mask, const TRect& part) {
  TCoverage cut{part.Size(), {}};
  cut.Alpha.reserve(static_cast<std::size_t>(part.Width()) * part.Height());
  for (int y = part.Top; y < part.Bottom; ++y) {
    const auto* row = mask.Alpha.data() + static_cast<std::size_t>(y) * mask.Size.Width;
    cut.Alpha.insert(cut.Alpha.end(), row + part.Left, row + part.Right);
  }
  return cut;
}

}  // namespace

TGlyphCache::TGlyphCache(const TFont& font)
    : rasterizer_(MakeTextRasterizer(font)),
      ascent_(rasterizer_->Ascent()),
      height_(rasterizer_->Height()),
      glyphs_(kPastCached) {}

TGlyphCache::~TGlyphCache() = default;

template <class Visit>
bool TGlyphCache::ForEachGlyph(std::string_view text, Visit&& visit) {
  char16_t chars[kLongestCached];
  std::size_t starts[kLongestCached];
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (count == kLongestCached) return false;
    starts[count] = i;
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t c = lead;
    if (lead >= 0x80) {  // two-byte sequences cover the whole cached range
      if (lead < 0xC2 || lead > 0xDF || i + 1 == text.size()) return false;
      const auto next = static_cast<unsigned char>(text[++i]);
      if ((next & 0xC0) != 0x80) return false;
      c = (char32_t(lead & 0x1F) << 6) | (next & 0x3F);
    }
    if (c < kFirstCached || c >= kPastCached) return false;
    chars[count++] = static_cast<char16_t>(c);
  }
  double pen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Glyph& glyph = GlyphFor(chars[i]);
    visit(glyph, RoundPen(pen), starts[i]);
    pen += glyph.Advance;
  }
  return true;
}

int TGlyphCache::Width(std::string_view text) {
  double width = 0;
  if (ForEachGlyph(text, [&](Glyph& glyph, int, std::size_t) { width += glyph.Advance; })) {
    return RoundPen(width);
  }
  return rasterizer_->LaidOutWidth(text);
}

void TGlyphCache::Draw(TPixels& target, int x, int y, std::string_view text, TPixel color,
                       const TRect& clip) {
  const bool cached = target.Format() == TPixelFormat::kRgb32 &&
                      ForEachGlyph(text, [&](Glyph& glyph, int pen, std::size_t) {
                        if (glyph.Mask.Size.Empty()) return;
                        const TPoint at = TPoint{x + pen, y + ascent_} + glyph.Offset;
                        if (!clip.Intersects(TRect::At(at, glyph.Mask.Size))) return;
                        Compose(target, at, Tinted(glyph, color), clip);
                      });
  if (!cached) rasterizer_->DrawLaidOut(target, {x, y + ascent_}, text, color, clip);
}

TRect TGlyphCache::Bounds(int x, int y, std::string_view text, std::size_t from) {
  TRect bounds;
  const bool cached = ForEachGlyph(text, [&](Glyph& glyph, int pen, std::size_t start) {
    if (glyph.Mask.Size.Empty() || start < from) return;
    bounds = bounds | TRect::At(TPoint{x + pen, y + ascent_} + glyph.Offset, glyph.Mask.Size);
  });
  if (cached) return bounds;
  // Laid-out text may reach past its cell by more than the glyph bounds
  // tell; a generous margin keeps such ink inside.
  const TRect ink = rasterizer_->LaidOutInk(text).Translated({x, y + ascent_});
  return {ink.Left - height_, ink.Top - height_, ink.Right + height_, ink.Bottom + height_};
}

const TPixels& TGlyphCache::Tinted(Glyph& glyph, TPixel color) {
  if (!glyph.Tinted.Empty() && glyph.Tint == color) return glyph.Tinted;
  glyph.Tint = color;
  glyph.Tinted = TPixels(glyph.Mask.Size, TPixelFormat::kArgb32Premultiplied);
  const std::uint8_t* coverage = glyph.Mask.Alpha.data();
  TPixel* ink = glyph.Tinted.Row(0);
  const std::size_t count = glyph.Mask.Alpha.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TPixel alpha = coverage[i];
    ink[i] = alpha << 24 | Scale(color, alpha, 0xFF00FF) | Scale(color, alpha, 0x00FF00);
  }
  return glyph.Tinted;
}

TGlyphCache::Glyph& TGlyphCache::GlyphFor(char16_t c) {
  auto& slot = glyphs_[c];
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  TGlyphImage image = rasterizer_->Glyph(c);
  slot->Advance = image.Advance;
  const TRect ink = InkBounds(image.Coverage);
  if (ink.Empty()) return *slot;
  slot->Mask = CutTo(image.Coverage, ink);
  slot->Offset = image.Offset + ink.TopLeft();
  return *slot;
}

}  // namespace tarn
