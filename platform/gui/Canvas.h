#pragma once

// Drawing on an image: solid fills, copies of other images and text. Fills
// and copies write the pixels directly, since a progress bar composes its
// picture this way for every position it shows, and every platform then
// draws the same pixels. A clip rectangle limits every drawing operation, so
// that a picture can be redone in part.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/gui/Geometry.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pixels.h"

namespace tarn {

class TGlyphCache;

class TCanvas {
 public:
  explicit TCanvas(TPixels& target);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The font text is measured and drawn in.
  TFont& Font() { return font_; }

  // Limits drawing to rect until ClearClip; parts outside the image or the
  // clip rectangle are cut off.
  void SetClip(const TRect& rect) { clip_ = rect; }
  void ClearClip() { clip_.reset(); }

  void FillRect(const TRect& rect, TColor color);
  // At the image's natural size; premultiplied pixels are blended over what
  // is there, opaque ones replace it.
  void Draw(int x, int y, const TPixels& image);

  TSize TextExtent(std::string_view text);
  // Draws text with its cell's top-left corner at (x, y) in the font's colour,
  // leaving the background as it is.
  void TextOut(int x, int y, std::string_view text);
  // Every pixel that may differ between TextOut(before, text) and
  // TextOut(after, then) over the same background lies inside.
  TRect TextChange(TPoint before, std::string_view text, TPoint after, std::string_view then);

 private:
  TGlyphCache& Glyphs();
  TRect Clip() const { return clip_ ? *clip_ & image_.Rect() : image_.Rect(); }

  TPixels& image_;
  std::optional<TRect> clip_;
  TFont font_;
  std::unique_ptr<TGlyphCache> glyphs_;
};

}  // namespace tarn
