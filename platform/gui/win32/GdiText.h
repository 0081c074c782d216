#pragma once

// Text through GDI: the font a TFont names, and the ink coverage of text
// drawn in it, which our own code blends, so that text can be drawn in any
// colour or gradient on any pixels.

#include <string>

#include "platform/gui/Graphics.h"
#include "platform/gui/TextRasterizer.h"
#include "platform/gui/win32/Handles.h"

namespace tarn::win32 {

TFontHandle MakeGdiFont(const TFont& font);

// A memory device context with font selected, for measuring and rendering.
class TFontDc {
 public:
  explicit TFontDc(const TFont& font);
  HDC Get() const { return dc_.get(); }
  HFONT Font() const { return font_.get(); }
  const TEXTMETRICW& Metrics() const { return metrics_; }

 private:
  TMemoryDc dc_;
  TFontHandle font_;
  TEXTMETRICW metrics_{};
};

// Of the pen's advance over one line of text, laid out with shaping.
int TextWidth(const TFontDc& font, const std::wstring& text);

// Coverage of text drawn with the pen on the baseline at pen, over the
// rectangle box (both in the same coordinates).
TCoverage TextCoverage(const TFontDc& font, const std::wstring& text, TPoint pen, const TRect& box);

// A box that holds all the ink of one line of text with its pen at (0, 0).
TRect TextBox(const TFontDc& font, const std::wstring& text);

// The smallest rectangle (in box's coordinates) that holds the ink; empty
// when there is none.
TRect InkBounds(const TCoverage& coverage, const TRect& box);

}  // namespace tarn::win32
