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
  for (int y = 0; y < mask.size.Height; ++y) {
    const std::uint8_t* row = mask.alpha.data() + static_cast<std::size_t>(y) * mask.size.Width;
    for (int x = 0; x < mask.size.Width; ++x) {
      if (row[x] != 0) ink = ink | TRect{x, y, x + 1, y + 1};
    }
  }
  return ink;
}

TCoverage CutTo(const TCoverage& mask, const TRect& part) {
  TCoverage cut{part.Size(), {}};
  cut.alpha.reserve(static_cast<std::size_t>(part.Width()) * part.Height());
  for (int y = part.Top; y < part.Bottom; ++y) {
    const auto* row = mask.alpha.data() + static_cast<std::size_t>(y) * mask.size.Width;
    cut.alpha.insert(cut.alpha.end(), row + part.Left, row + part.Right);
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
    pen += glyph.advance;
  }
  return true;
}

int TGlyphCache::Width(std::string_view text) {
  double width = 0;
  if (ForEachGlyph(text, [&](Glyph& glyph, int, std::size_t) { width += glyph.advance; })) {
    return RoundPen(width);
  }
  return rasterizer_->LaidOutWidth(text);
}

void TGlyphCache::Draw(TPixels& target, int x, int y, std::string_view text, TPixel color,
                       const TRect& clip) {
  const bool cached = target.Format() == TPixelFormat::kRgb32 &&
                      ForEachGlyph(text, [&](Glyph& glyph, int pen, std::size_t) {
                        if (glyph.mask.size.Empty()) return;
                        const TPoint at = TPoint{x + pen, y + ascent_} + glyph.offset;
                        if (!clip.Intersects(TRect::At(at, glyph.mask.size))) return;
                        Compose(target, at, Tinted(glyph, color), clip);
                      });
  if (!cached) rasterizer_->DrawLaidOut(target, {x, y + ascent_}, text, color, clip);
}

TRect TGlyphCache::Bounds(int x, int y, std::string_view text, std::size_t from) {
  TRect bounds;
  const bool cached = ForEachGlyph(text, [&](Glyph& glyph, int pen, std::size_t start) {
    if (glyph.mask.size.Empty() || start < from) return;
    bounds = bounds | TRect::At(TPoint{x + pen, y + ascent_} + glyph.offset, glyph.mask.size);
  });
  if (cached) return bounds;
  // Laid-out text may reach past its cell by more than the glyph bounds
  // tell; a generous margin keeps such ink inside.
  const TRect ink = rasterizer_->LaidOutInk(text).Translated({x, y + ascent_});
  return {ink.Left - height_, ink.Top - height_, ink.Right + height_, ink.Bottom + height_};
}

const TPixels& TGlyphCache::Tinted(Glyph& glyph, TPixel color) {
  if (!glyph.tinted.Empty() && glyph.tint == color) return glyph.tinted;
  glyph.tint = color;
  glyph.tinted = TPixels(glyph.mask.size, TPixelFormat::kArgb32Premultiplied);
  const std::uint8_t* coverage = glyph.mask.alpha.data();
  TPixel* ink = glyph.tinted.Row(0);
  const std::size_t count = glyph.mask.alpha.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TPixel alpha = coverage[i];
    ink[i] = alpha << 24 | Scale(color, alpha, 0xFF00FF) | Scale(color, alpha, 0x00FF00);
  }
  return glyph.tinted;
}

TGlyphCache::Glyph& TGlyphCache::GlyphFor(char16_t c) {
  auto& slot = glyphs_[c];
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  TGlyphImage image = rasterizer_->Glyph(c);
  slot->advance = image.advance;
  const TRect ink = InkBounds(image.coverage);
  if (ink.Empty()) return *slot;
  slot->mask = CutTo(image.coverage, ink);
  slot->offset = image.offset + ink.TopLeft();
  return *slot;
}

}  // namespace tarn
