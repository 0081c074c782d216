#pragma once

// Drawing on an image: solid fills, copies of other images and text. Fills
// and opaque copies write the pixels directly, since a progress bar composes
// its picture this way for every position it shows. A clip rectangle limits
// every drawing operation, so that a picture can be redone in part.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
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

inline QRect ToQRect(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return {};
  return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

class TCanvas {
 public:
  explicit TCanvas(QImage& target);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The font text is measured and drawn in.
  TFont& Font() { return font_; }

  // Limits drawing to rect until ClearClip; parts outside the image or the
  // clip rectangle are cut off.
  void SetClip(const QRect& rect) { clip_ = rect; }
  void ClearClip() { clip_.reset(); }

  void FillRect(const TRect& rect, TColor color);
  // At the image's natural size; pixels with alpha are blended over what is there.
  void Draw(int x, int y, const QImage& image);

  QSize TextExtent(std::string_view text);
  // Draws text with its cell's top-left corner at (x, y) in the font's colour,
  // leaving the background as it is.
  void TextOut(int x, int y, std::string_view text);
  // Every pixel that may differ between TextOut(before, text) and
  // TextOut(after, then) over the same background lies inside.
  QRect TextChange(QPoint before, std::string_view text, QPoint after, std::string_view then);

 private:
  TGlyphCache& Glyphs();
  QRect Clip() const { return clip_ ? *clip_ & image_.rect() : image_.rect(); }

  QImage& image_;
  std::optional<QRect> clip_;
  TFont font_;
  std::unique_ptr<TGlyphCache> glyphs_;
};

}  // namespace tarn
