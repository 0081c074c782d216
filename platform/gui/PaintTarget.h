#pragma once

// What a control or window draws on while the system has it paint: the
// platform's surface for that paint, in the control's client coordinates.
// Pictures come as our own pixels; text goes through the platform's font
// engine.

#include <string_view>

#include "platform/gui/Geometry.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pixels.h"

namespace tarn {

class TPaintTarget {
 public:
  virtual ~TPaintTarget() = default;

  virtual void FillRect(const TRect& rect, TColor color) = 0;
  // The part source of image with its top-left corner at at; premultiplied
  // pixels are blended over what is there.
  virtual void Draw(TPoint at, const TPixels& image, const TRect& source) = 0;
  // Antialiased text in one colour, from the top-left corner of box on, not
  // cut at the box's edges; a line feed starts a new line.
  virtual void DrawText(const TRect& box, std::string_view text, const TFont& font,
                        TColor color) = 0;
  // Antialiased text with its pen on the baseline at pen, filled with a
  // vertical gradient from top (at height fromY) to bottom (at height toY).
  virtual void DrawGradientText(TPoint pen, std::string_view text, const TFont& font, TColor top,
                                TColor bottom, int fromY, int toY) = 0;
};

struct TTextMetrics {
  int Width = 0;    // of the pen's advance over the text
  int Ascent = 0;   // of the font, above the baseline
  int Descent = 0;  // of the font, below the baseline
};

// How the platform lays out text in font (defined by each platform).
TTextMetrics MeasureText(const TFont& font, std::string_view text);

}  // namespace tarn
