/*
 * Measures text with Qt's font metrics; the width is the advance, not the extent of the ink.
 */
#include "platform/gui/PaintTarget.h"

#include <QFontMetrics>

#include "platform/gui/qt/Convert.h"

namespace tarn {

TTextMetrics MeasureText(const TFont& font, std::string_view text) {
  const QFontMetrics metrics(qt::ToQFont(font));
  return {metrics.horizontalAdvance(qt::ToQString(text)), metrics.ascent(), metrics.descent()};
}

}  // namespace tarn
