#pragma once

// Text drawing for one font that keeps each character's rendered coverage
// mask, so that a short text drawn again and again (a progress figure) costs a
// few small blends instead of a text layout per call. Texts are UTF-8. Glyphs
// are placed by their advances, without kerning; text beyond the Latin
// blocks, which may need shaping, goes through Qt's full text layout instead.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>
#include <string_view>
#include <vector>

namespace tarn {

class TGlyphCache {
 public:
  explicit TGlyphCache(const QFont& font);
  ~TGlyphCache();

  int Width(std::string_view text);
  int Height() const { return height_; }
  // Draws text with its cell's top-left corner at (x, y), changing no pixel
  // outside clip.
  void Draw(QImage& target, int x, int y, std::string_view text, QRgb color, const QRect& clip);
  // Every pixel that Draw may change with the characters from byte from of
  // text on lies inside.
  QRect Bounds(int x, int y, std::string_view text, std::size_t from = 0);

 private:
  struct Glyph {
    QImage mask;    // coverage, Format_Alpha8
    QPoint offset;  // of the mask's top-left corner from the pen on the baseline
    qreal advance = 0;
    QImage tinted;  // the mask in the last colour drawn, premultiplied
    QRgb tint = 0;
  };

  // Calls visit(glyph, pen offset, byte index) for each character; false,
  // having visited nothing, when the text is not all made of cached characters.
  template <class Visit>
  bool ForEachGlyph(std::string_view text, Visit&& visit);
  Glyph& GlyphFor(char16_t c);
  static const QImage& Tinted(Glyph& glyph, QRgb color);
  void DrawLaidOut(QImage& target, int x, int y, std::string_view text, QRgb color,
                   const QRect& clip) const;

  QFont font_;
  QFontMetricsF metrics_;
  int ascent_;
  int height_;
  std::vector<std::unique_ptr<Glyph>> glyphs_;
};

}  // namespace tarn
