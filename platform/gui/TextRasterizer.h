#pragma once

// What the platform's font engine gives the glyph cache: each character's
// coverage, and the full text layout for text the cache does not handle.
// Defined by each platform.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gui/Geometry.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pixels.h"

namespace tarn {

// Ink coverage per pixel, 0 (none) to 255 (full), row after row.
struct TCoverage {
  TSize Size;
  std::vector<std::uint8_t> Alpha;
};

struct TGlyphImage {
  TCoverage Coverage;  // with a margin around the ink; empty for a blank character
  TPoint Offset;       // of the coverage's top-left corner from the pen on the baseline
  double Advance = 0;  // of the pen past this character
};

class TTextRasterizer {
 public:
  virtual ~TTextRasterizer() = default;

  // Of the font: from the top of a character cell to the baseline, and of the
  // whole cell.
  virtual int Ascent() const = 0;
  virtual int Height() const = 0;

  // One character (UTF-16 code unit of the Latin blocks) on its own.
  virtual TGlyphImage Glyph(char16_t c) = 0;

  // UTF-8 text laid out by the platform, with shaping and kerning.
  virtual int LaidOutWidth(std::string_view text) = 0;
  // The ink of such text relative to the pen on the baseline.
  virtual TRect LaidOutInk(std::string_view text) = 0;
  // Draws such text with the pen on the baseline at pen, changing no pixel
  // outside clip.
  virtual void DrawLaidOut(TPixels& target, TPoint pen, std::string_view text, TPixel color,
                           const TRect& clip) = 0;
};

std::unique_ptr<TTextRasterizer> MakeTextRasterizer(const TFont& font);

}  // namespace tarn
