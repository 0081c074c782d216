#pragma once

// Text drawing for one font that keeps each character's rendered coverage
// mask, so that a short text drawn again and again (a progress figure) costs a
// few small blends instead of a text layout per call. Texts are UTF-8. Glyphs
// are placed by their advances, without kerning; text beyond the Latin
// blocks, which may need shaping, goes through the platform's full text
// layout instead. The blending is our own, the same on every platform.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/gui/Geometry.h"
#include "platform/gui/Pixels.h"
#include "platform/gui/TextRasterizer.h"

namespace tarn {

class TFont;

class TGlyphCache {
 public:
  explicit TGlyphCache(const TFont& font);
  ~TGlyphCache();

  int Width(std::string_view text);
  int Height() const { return height_; }
  // Draws text with its cell's top-left corner at (x, y), changing no pixel
  // outside clip.
  void Draw(TPixels& target, int x, int y, std::string_view text, TPixel color, const TRect& clip);
  // Every pixel that Draw may change with the characters from byte from of
  // text on lies inside.
  TRect Bounds(int x, int y, std::string_view text, std::size_t from = 0);

 private:
  struct Glyph {
    TCoverage Mask;  // cut to the ink
    TPoint Offset;   // of the mask's top-left corner from the pen on the baseline
    double Advance = 0;
    TPixels Tinted;  // the mask in the last colour drawn, premultiplied
    TPixel Tint = 0;
  };

  // Calls visit(glyph, pen offset, byte index) for each character; false,
  // having visited nothing, when the text is not all made of cached characters.
  template <class Visit>
  bool ForEachGlyph(std::string_view text, Visit&& visit);
  Glyph& GlyphFor(char16_t c);
  static const TPixels& Tinted(Glyph& glyph, TPixel color);

  std::unique_ptr<TTextRasterizer> rasterizer_;
  int ascent_;
  int height_;
  std::vector<std::unique_ptr<Glyph>> glyphs_;
};

}  // namespace tarn
