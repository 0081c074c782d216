#pragma once

// The skinned window's progress bar: a full-length bar picture (tiles of a
// bitmap, or a one-, two- or three-colour gradient) that Position uncovers
// within [Min, Max], the rest painted in BackgroundColor, with an optional
// sunken border and a centred position or percentage text.
//
// Every setter paints at once: the picture is composed in FFrame and copied to
// the window in one go. The bar picture is kept in FBarCache and rebuilt on
// every paint except one started by Position. A download changes Position
// once per 1024 bytes, so such a paint redoes only what the new Position
// changes (the span between the old and new filled lengths and the old and new
// text) when nothing else differs from the last paint; FFrame ends up exactly
// as a whole composition would leave it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/gui/Geometry.h"
#include "platform/gui/GraphicControl.h"
#include "platform/gui/Picture.h"
#include "platform/gui/Pixels.h"

namespace tarn {

// The first word names the end where filling starts.
enum TProgressDirection { pdLeftToRight, pdRightToLeft, pdBottomToTop, pdTopToBottom };
enum TBarColorStyle { cs1Color, cs2Colors, cs3Colors };

// The colour of step i of n from c1 (step 1) to c2 (step n), each channel
// rounded as MulDiv rounds: halves away from zero. ERangeError when i is
// outside 1..n.
TColor GradientColor(TColor c1, TColor c2, std::int32_t i, std::int32_t n);

class TALProgressBar : public TGraphicControl {
 public:
  explicit TALProgressBar(TForm* parent = nullptr);

  TColor BackgroundColor() const { return FBackgroundColor; }
  TBitmap& BarBitmap() { return FBarBitmap; }
  TColor BarColor1() const { return FBarColor1; }
  TColor BarColor2() const { return FBarColor2; }
  TColor BarColor3() const { return FBarColor3; }
  TBarColorStyle BarColorStyle() const { return FBarColorStyle; }
  TColor BorderColor1() const { return FBorderColor1; }
  TColor BorderColor2() const { return FBorderColor2; }
  TProgressDirection Direction() const { return FDirection; }
  std::int32_t Max() const { return FMax; }
  std::int32_t Min() const { return FMin; }
  bool Percentage() const { return FPercentage; }
  std::int32_t Position() const { return FPosition; }
  const std::string& PosTextPrefix() const { return FPosTextPrefix; }
  const std::string& PosTextSuffix() const { return FPosTextSuffix; }
  bool ShowBorder() const { return FShowBorder; }
  bool ShowPosText() const { return FShowPosText; }

  // Ignored when equal to Position or outside [Min, Max]: values are never
  // clamped, and the update run relies on that.
  void SetPosition(std::int32_t value);
  // Neither adjusts Position nor checks Min <= Max.
  void SetMax(std::int32_t value);
  void SetMin(std::int32_t value);
  void SetBarBitmap(const TBitmap& value);
  // These paint even when the value is unchanged.
  void SetBackgroundColor(TColor value);
  void SetBarColor1(TColor value);
  void SetBarColor2(TColor value);
  void SetBarColor3(TColor value);
  void SetBarColorStyle(TBarColorStyle value);
  void SetBorderColor1(TColor value);
  void SetBorderColor2(TColor value);
  void SetDirection(TProgressDirection value);
  // With Max 0 the percentage reads 0: there is no scale to measure against.
  void SetPercentage(bool value);
  void SetPosTextPrefix(std::string value);
  void SetPosTextSuffix(std::string value);
  void SetShowBorder(bool value);
  void SetShowPosText(bool value);

  // The picture composed by the last paint.
  const TPixels& Frame() const { return FFrame.Image(); }

 protected:
  void Paint() override;
  void CMFontChanged() override;

 private:
  template <class T, class V>
  void Store(T& field, V&& value) {
    field = std::forward<V>(value);
    Paint();
  }
  struct TTextPlacement {
    std::string Text;
    int X = 0;
    int Y = 0;
  };
  // What a paint showed: enough to tell what the next Position paint must redo.
  struct TFrameLook {
    TSize Size;
    std::array<TPixel, 5> Colors{};  // as resolved when painted
    std::int64_t Filled = 0;
    TTextPlacement Text;
  };

  TFrameLook Look(TTextPlacement text);
  TRect AreaToRedo(const TFrameLook& look);
  void DrawBar(bool rebuild, std::int64_t filled);
  void TileBarBitmap();
  void BuildGradient();
  void DrawBorder();
  TTextPlacement PlacePosText();
  void DrawPosText(const TTextPlacement& text);
  TRect InnerArea() const;
  std::int64_t FullLength() const;
  std::int64_t FilledLength() const;
  TRect FillSpan(std::int64_t from, std::int64_t to) const;
  std::string PosNumber() const;

  TColor FBackgroundColor = clBtnFace;
  TBitmap FBarBitmap;
  TColor FBarColor1 = clGreen;
  TColor FBarColor2 = clYellow;
  TColor FBarColor3 = clRed;
  TBarColorStyle FBarColorStyle = cs3Colors;
  TColor FBorderColor1 = clBtnShadow;
  TColor FBorderColor2 = clBtnHighlight;
  TProgressDirection FDirection = pdLeftToRight;
  std::int32_t FMax = 100;
  std::int32_t FMin = 0;
  bool FPercentage = false;
  std::int32_t FPosition = 0;
  std::string FPosTextPrefix;
  std::string FPosTextSuffix;
  bool FShowBorder = true;
  bool FShowPosText = true;

  TBitmap FFrame;
  TBitmap FBarCache;
  bool FRebuildBar = true;
  std::optional<TFrameLook> FLastLook;
};

}  // namespace tarn
