#pragma once

// Text drawing for one font that keeps each character's rendered coverage
// mask, so that a short text drawn again and again (a progress figure) costs a
// few small blends instead of a text layout per call. Glyphs are placed by
// their advances, without kerning; text beyond the Latin blocks, which may
// need shaping, goes through Qt's full text layout instead.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

namespace tarn {

class TGlyphCache {
 public:
  explicit TGlyphCache(const QFont& font);
  ~TGlyphCache();

  int Width(const QString& text);
  int Height() const { return height_; }
  // Draws text with its cell's top-left corner at (x, y).
  void Draw(QImage& target, int x, int y, const QString& text, QRgb color);

 private:
  struct Glyph {
    QImage mask;    // coverage, Format_Alpha8
    QPoint offset;  // of the mask's top-left corner from the pen on the baseline
    qreal advance = 0;
  };

  static bool Cacheable(const QString& text);
  const Glyph& GlyphFor(QChar c);
  void DrawLaidOut(QImage& target, int x, int y, const QString& text, QRgb color) const;

  QFont font_;
  QFontMetricsF metrics_;
  int ascent_;
  int height_;
  std::vector<std::unique_ptr<Glyph>> glyphs_;
};

}  // namespace tarn
