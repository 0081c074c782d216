/*
 * Renders text through Qt in two ways: single characters as alpha coverage for the caller to
 * place, and whole strings that Qt lays out and draws into the caller's pixels. One font serves
 * both; a glyph is measured with fractional metrics, a laid-out string with whole-pixel ones.
 * Positions are relative to a pen on the baseline, with y growing downwards.
 */
#include "platform/gui/TextRasterizer.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include "platform/gui/qt/Convert.h"

namespace tarn {
namespace {

class TQtTextRasterizer : public TTextRasterizer {
 public:
  explicit TQtTextRasterizer(const QFont& font) : font_(font), metrics_(font) {}

  int Ascent() const override { return QFontMetrics(font_).ascent(); }
  int Height() const override { return QFontMetrics(font_).height(); }

  TGlyphImage Glyph(char16_t c) override {
    TGlyphImage glyph;
    const QString text(QChar{c});
    glyph.Advance = metrics_.horizontalAdvance(QChar{c});
    // A margin keeps antialiased edges that reach past the ink's bounds.
    const QRect box = metrics_.boundingRect(text).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (box.isEmpty()) return glyph;
    QImage coverage(box.size(), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
      // The scope ends the painter before the image is read, so the drawing is complete by then.
      QPainter painter(&coverage);
      painter.setFont(font_);
      painter.setPen(Qt::white);
      // Shifts the pen so that the box's top left corner lands on pixel (0, 0): a box starting at
      // (-1, -12) puts the pen at (1, 12).
      painter.drawText(QPointF(-box.left(), -box.top()), text);
    }
    // White on transparent leaves the coverage in the alpha channel, which is all that Alpha8
    // keeps.
    const QImage mask = coverage.convertToFormat(QImage::Format_Alpha8);
    glyph.Coverage.Size = {mask.width(), mask.height()};
    glyph.Coverage.Alpha.reserve(static_cast<std::size_t>(mask.width()) * mask.height());
    // Qt pads scan lines to four bytes, so a mask 10 wide has rows of 12; copying by width packs
    // them without gaps.
    for (int y = 0; y < mask.height(); ++y) {
      const uchar* row = mask.constScanLine(y);
      glyph.Coverage.Alpha.insert(glyph.Coverage.Alpha.end(), row, row + mask.width());
    }
    // Added to the pen position, this undoes the shift above, margin included.
    glyph.Offset = {box.left(), box.top()};
    return glyph;
  }

  int LaidOutWidth(std::string_view text) override {
    return QFontMetrics(font_).horizontalAdvance(qt::ToQString(text));
  }

  TRect LaidOutInk(std::string_view text) override {
    const QRect ink = QFontMetrics(font_).boundingRect(qt::ToQString(text));
    // The far edges come from the size because QRect::right() is left + width - 1: ink at 1 with
    // width 5 gives 6, not 5.
    return {ink.left(), ink.top(), ink.left() + ink.width(), ink.top() + ink.height()};
  }

  void DrawLaidOut(TPixels& target, TPoint pen, std::string_view text, TPixel color,
                   const TRect& clip) override {
    QImage image = qt::WritableImageView(target);
    if (image.isNull()) return;
    QPainter painter(&image);
    painter.setClipRect(qt::ToQRect(clip));
    painter.setFont(font_);
    painter.setPen(QColor(color));
    painter.drawText(qt::ToQPoint(pen), qt::ToQString(text));
  }

 private:
  QFont font_;
  QFontMetricsF metrics_;
};

}  // namespace

std::unique_ptr<TTextRasterizer> MakeTextRasterizer(const TFont& font) {
  return std::make_unique<TQtTextRasterizer>(qt::ToQFont(font));
}

}  // namespace tarn
