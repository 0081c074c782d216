/*
 * Measures one line of text: the width depends on the text, while ascent and descent come from the
 * font alone, even for empty text.
 */
#include "platform/gui/PaintTarget.h"

#include "platform/gui/win32/GdiText.h"
#include "platform/os/Text-win32.h"

namespace tarn {

TTextMetrics MeasureText(const TFont& font, std::string_view text) {
  const win32::TFontDc measured(font);
  const TEXTMETRICW& metrics = measured.Metrics();
  return {win32::TextWidth(measured, ToWide(text)), static_cast<int>(metrics.tmAscent),
          static_cast<int>(metrics.tmDescent)};
}

}  // namespace tarn
