#include "controls/ALProgressBar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/os/Errors.h"

namespace tarn {
namespace {

bool IsHorizontal(TProgressDirection direction) {
  return direction == pdLeftToRight || direction == pdRightToLeft;
}

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t product = a * b;
  const std::int64_t magnitude = (2 * std::llabs(product) + c) / (2 * c);
  return product < 0 ? -magnitude : magnitude;
}

std::uint8_t GradientChannel(int from, int to, std::int32_t i, std::int32_t n) {
  if (n == 1) return static_cast<std::uint8_t>(from);
  return static_cast<std::uint8_t>(from + MulDivRound(i - 1, to - from, std::int64_t{n} - 1));
}

// Rounds to the nearest integer, ties to the even neighbour.
std::int64_t RoundHalfEven(double value) {
  return static_cast<std::int64_t>(std::nearbyint(value));
}

}  // namespace

TColor GradientColor(TColor c1, TColor c2, std::int32_t i, std::int32_t n) {
  if (i < 1 || i > n) {
    throw ERangeError("ColorIndex can't be less than 1 or greater than " + std::to_string(n));
  }
  const TColor from = ColorToRGB(c1);
  const TColor to = ColorToRGB(c2);
  return RGB(GradientChannel(GetRValue(from), GetRValue(to), i, n),
             GradientChannel(GetGValue(from), GetGValue(to), i, n),
             GradientChannel(GetBValue(from), GetBValue(to), i, n));
}

// The bar covers all of itself; nothing beneath needs painting first.
TALProgressBar::TALProgressBar(TForm* parent)
    : TGraphicControl(parent, TControlBackground::kOpaque) {
  SetSize(200, 20);
}

void TALProgressBar::SetPosition(std::int32_t value) {
  if (value == FPosition || value > FMax || value < FMin) return;
  FPosition = value;
  FRebuildBar = false;
  struct Restore {
    bool& Flag;
    ~Restore() { Flag = true; }
  } restore{FRebuildBar};
  Paint();
}

void TALProgressBar::SetMax(std::int32_t value) { Store(FMax, value); }
void TALProgressBar::SetMin(std::int32_t value) { Store(FMin, value); }

void TALProgressBar::SetBarBitmap(const TBitmap& value) {
  FBarBitmap.Assign(value);
  Paint();
}

void TALProgressBar::SetBackgroundColor(TColor value) { Store(FBackgroundColor, value); }
void TALProgressBar::SetBarColor1(TColor value) { Store(FBarColor1, value); }
void TALProgressBar::SetBarColor2(TColor value) { Store(FBarColor2, value); }
void TALProgressBar::SetBarColor3(TColor value) { Store(FBarColor3, value); }
void TALProgressBar::SetBarColorStyle(TBarColorStyle value) { Store(FBarColorStyle, value); }
void TALProgressBar::SetBorderColor1(TColor value) { Store(FBorderColor1, value); }
void TALProgressBar::SetBorderColor2(TColor value) { Store(FBorderColor2, value); }
void TALProgressBar::SetDirection(TProgressDirection value) { Store(FDirection, value); }
void TALProgressBar::SetPercentage(bool value) { Store(FPercentage, value); }
void TALProgressBar::SetPosTextPrefix(std::string value) {
  Store(FPosTextPrefix, std::move(value));
}
void TALProgressBar::SetPosTextSuffix(std::string value) {
  Store(FPosTextSuffix, std::move(value));
}
void TALProgressBar::SetShowBorder(bool value) { Store(FShowBorder, value); }
void TALProgressBar::SetShowPosText(bool value) { Store(FShowPosText, value); }

void TALProgressBar::CMFontChanged() {
  FFrame.Canvas().Font().Assign(Font());
  Paint();
}

void TALProgressBar::Paint() {
  FFrame.SetSize(Width(), Height());
  TFrameLook look = Look(FShowPosText ? PlacePosText() : TTextPlacement{});
  const TRect area = AreaToRedo(look);
  FLastLook.reset();  // until the frame is whole again

  TCanvas& frame = FFrame.Canvas();
  frame.SetClip(area);
  DrawBar(FRebuildBar, look.Filled);
  if (FShowBorder) DrawBorder();
  if (FShowPosText) DrawPosText(look.Text);
  frame.ClearClip();
  FLastLook = std::move(look);
  Canvas().Draw(area.Left, area.Top, FFrame.Image(), area);
}

TALProgressBar::TFrameLook TALProgressBar::Look(TTextPlacement text) {
  TFrameLook look;
  look.Size = FFrame.Image().Size();
  look.Colors = {ToPixel(FBackgroundColor), ToPixel(FBarColor1), ToPixel(FBorderColor1),
                 ToPixel(FBorderColor2), ToPixel(FFrame.Canvas().Font().Color())};
  look.Filled = FilledLength();
  look.Text = std::move(text);
  return look;
}

// Only a Position paint can build on the last frame: every other change
// paints the whole frame, and so does a paint that finds its size or a
// resolved colour changed.
TRect TALProgressBar::AreaToRedo(const TFrameLook& look) {
  const TRect whole = FFrame.Image().Rect();
  if (FRebuildBar || InSystemPaint() || !FLastLook || FLastLook->Size != look.Size ||
      FLastLook->Colors != look.Colors) {
    return whole;
  }
  const auto [from, to] = std::minmax(FLastLook->Filled, look.Filled);
  const TTextPlacement& before = FLastLook->Text;
  const TRect text = FFrame.Canvas().TextChange({before.X, before.Y}, before.Text,
                                                {look.Text.X, look.Text.Y}, look.Text.Text);
  return (FillSpan(from, to) | text) & whole;
}

void TALProgressBar::DrawBar(bool rebuild, std::int64_t filled) {
  const int w = FFrame.Width();
  const int h = FFrame.Height();
  TCanvas& frame = FFrame.Canvas();
  if (FBarBitmap.Empty() && FBarColorStyle == cs1Color) {
    frame.FillRect({0, 0, w, h}, FBarColor1);
  } else {
    if (rebuild) {
      FBarCache.SetSize(w, h);
      if (FBarBitmap.Empty()) {
        BuildGradient();
      } else {
        TileBarBitmap();
      }
    }
    frame.Draw(0, 0, FBarCache.Image());
  }
  frame.FillRect(FillSpan(filled, FullLength()), FBackgroundColor);
}

TRect TALProgressBar::InnerArea() const {
  const int inset = FShowBorder ? 1 : 0;
  return {inset, inset, FFrame.Width() - inset, FFrame.Height() - inset};
}

std::int64_t TALProgressBar::FullLength() const {
  const TRect inner = InnerArea();
  return IsHorizontal(FDirection) ? inner.Right - inner.Left : inner.Bottom - inner.Top;
}

// A Position above Max (after Max was lowered) shows the bar full.
std::int64_t TALProgressBar::FilledLength() const {
  if (FPosition <= FMin || FMax == FMin) return 0;
  const double span = std::fabs(double(FMax) - double(FMin));
  const std::int64_t full = FullLength();
  return std::min(RoundHalfEven((double(FPosition) - double(FMin)) / span * double(full)), full);
}

// The part of the inner area between two filled lengths, counted from the end
// where filling starts.
TRect TALProgressBar::FillSpan(std::int64_t from, std::int64_t to) const {
  const TRect inner = InnerArea();
  const int a = static_cast<int>(from);
  const int b = static_cast<int>(to);
  switch (FDirection) {
    case pdLeftToRight:
      return {inner.Left + a, inner.Top, inner.Left + b, inner.Bottom};
    case pdRightToLeft:
      return {inner.Right - b, inner.Top, inner.Right - a, inner.Bottom};
    case pdTopToBottom:
      return {inner.Left, inner.Top + a, inner.Right, inner.Top + b};
    case pdBottomToTop:
      return {inner.Left, inner.Bottom - b, inner.Right, inner.Bottom - a};
  }
  return {};
}

// Tiles start at the top-left corner whatever the direction; the last row and
// column are cut at the edges.
void TALProgressBar::TileBarBitmap() {
  const int w = FBarCache.Width();
  const int h = FBarCache.Height();
  const int bw = FBarBitmap.Width();
  const int bh = FBarBitmap.Height();
  for (int row = 0; row <= h / bh; ++row) {
    for (int column = 0; column <= w / bw; ++column) {
      FBarCache.Canvas().Draw(column * bw, row * bh, FBarBitmap.Image());
    }
  }
}

// Lines run from the left (or top) edge; the colour pairs are chosen so that
// BarColor1 always lies at the end where filling starts.
void TALProgressBar::BuildGradient() {
  const int w = FBarCache.Width();
  const int h = FBarCache.Height();
  const bool horizontal = IsHorizontal(FDirection);
  const bool forward = FDirection == pdLeftToRight || FDirection == pdTopToBottom;
  const int extent = horizontal ? w : h;
  const bool three = FBarColorStyle == cs3Colors;
  const int first = three ? extent / 2 : extent;
  const int second = three ? extent - first : 0;

  struct Run {
    TColor From = 0, To = 0;
  };
  Run run1{FBarColor1, FBarColor2};
  Run run2;
  if (three) {
    run1 = forward ? Run{FBarColor1, FBarColor2} : Run{FBarColor3, FBarColor2};
    run2 = forward ? Run{FBarColor2, FBarColor3} : Run{FBarColor2, FBarColor1};
  } else if (!forward) {
    run1 = Run{FBarColor2, FBarColor1};
  }

  auto drawLine = [&](int line, TColor color) {
    const TRect rect = horizontal ? TRect{line, 0, line + 1, h} : TRect{0, line, w, line + 1};
    FBarCache.Canvas().FillRect(rect, color);
  };
  for (int k = 0; k < first; ++k) drawLine(k, GradientColor(run1.From, run1.To, k + 1, first));
  for (int k = 0; k < second; ++k) {
    drawLine(first + k, GradientColor(run2.From, run2.To, k + 1, second));
  }
}

// Sunken with the defaults: shadow at top and left, highlight at bottom and right.
void TALProgressBar::DrawBorder() {
  const int w = FFrame.Width();
  const int h = FFrame.Height();
  TCanvas& frame = FFrame.Canvas();
  frame.FillRect({0, 0, w, 1}, FBorderColor1);
  frame.FillRect({0, 0, 1, h}, FBorderColor1);
  frame.FillRect({1, h - 1, w - 1, h}, FBorderColor2);
  frame.FillRect({w - 1, 1, w, h}, FBorderColor2);
}

TALProgressBar::TTextPlacement TALProgressBar::PlacePosText() {
  TTextPlacement placement{FPosTextPrefix + PosNumber() + FPosTextSuffix};
  const TSize extent = FFrame.Canvas().TextExtent(placement.Text);
  placement.X = FFrame.Width() / 2 - extent.Width / 2;
  placement.Y = FFrame.Height() / 2 - extent.Height / 2;
  return placement;
}

void TALProgressBar::DrawPosText(const TTextPlacement& text) {
  FFrame.Canvas().TextOut(text.X, text.Y, text.Text);
}

// The percentage is of Max alone; Min plays no part. With Max 0 there is no
// scale to measure against, and the text reads 0, as the empty bar drawn for
// the usual Min = Max = 0 does.
std::string TALProgressBar::PosNumber() const {
  std::int64_t number = FPosition;
  if (FPercentage) {
    number = FMax == 0 ? 0 : RoundHalfEven(double(FPosition) / double(FMax) * 100.0);
  }
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  return std::string(digits, end);
}

}  // namespace tarn
