#include "platform/gui/Graphics.h"

#include <array>
#include <utility>

namespace tarn {
namespace {

constexpr TColor kSystemFlag = 0x80000000;

// The classic desktop scheme, by system colour index.
constexpr std::array<TColor, 31> kClassicColors = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    RGB(212, 208, 200),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(0, 0, 0),        // (unused)
    RGB(0, 0, 128),      // hot-tracked item
    RGB(166, 202, 240),  // active caption gradient
    RGB(192, 192, 192),  // inactive caption gradient
    RGB(49, 106, 197),   // menu highlight
    RGB(212, 208, 200),  // menu bar
};

TColor SystemColor(unsigned index) {
  if (index >= kClassicColors.size()) return clBlack;
  return ThemeColor(index).value_or(kClassicColors[index]);
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if ((color & kSystemFlag) != 0) return SystemColor(color & 0xFF);
  return color & 0xFFFFFF;
}

TPixel ToPixel(TColor color) {
  const TColor c = ColorToRGB(color);
  return PixelRGB(GetRValue(c), GetGValue(c), GetBValue(c));
}

void TFont::SetName(std::string name) {
  name_ = std::move(name);
  Changed();
}

void TFont::SetFallback(TFontFallback fallback) {
  fallback_ = fallback;
  Changed();
}

void TFont::SetFace(std::string name, TFontFallback fallback, int pixels, bool bold) {
  name_ = std::move(name);
  fallback_ = fallback;
  height_ = pixels;
  bold_ = bold;
  Changed();
}

void TFont::SetHeight(int pixels) {
  height_ = pixels;
  Changed();
}

void TFont::SetBold(bool bold) {
  bold_ = bold;
  Changed();
}

void TFont::SetColor(TColor color) {
  color_ = color;
  Changed();
}

void TFont::Assign(const TFont& source) {
  name_ = source.name_;
  fallback_ = source.fallback_;
  height_ = source.height_;
  bold_ = source.bold_;
  color_ = source.color_;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

}  // namespace tarn
