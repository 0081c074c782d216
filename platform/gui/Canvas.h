#pragma once

// Drawing on an image: solid fills, copies of other images and text. Fills
// and opaque copies write the pixels directly, since a progress bar composes
// its whole picture this way for every position it shows.

#include <QImage>
#include <QSize>
#include <memory>
#include <string_view>

#include "platform/gui/Graphics.h"

namespace tarn {

class TGlyphCache;

// A rectangle with its right and bottom edges exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class TCanvas {
 public:
  explicit TCanvas(QImage& target);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The font text is measured and drawn in.
  TFont& Font() { return font_; }

  // Parts outside the image are cut off.
  void FillRect(const TRect& rect, TColor color);
  // At the image's natural size; pixels with alpha are blended over what is there.
  void Draw(int x, int y, const QImage& image);

  QSize TextExtent(std::string_view text);
  // Draws text with its cell's top-left corner at (x, y) in the font's colour,
  // leaving the background as it is.
  void TextOut(int x, int y, std::string_view text);

 private:
  TGlyphCache& Glyphs();

  QImage& image_;
  TFont font_;
  std::unique_ptr<TGlyphCache> glyphs_;
};

}  // namespace tarn
