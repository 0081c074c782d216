#pragma once

// Colours in the component library's layout, and the font description that
// controls and canvases share.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/gui/Pixels.h"

namespace tarn {

// 0x00BBGGRR for a direct colour; 0xFF0000nn names system colour nn, looked up
// only when something is drawn with it.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clGreen = 0x008000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clBtnShadow = 0xFF000010;
constexpr TColor clBtnText = 0xFF000012;
constexpr TColor clInactiveCaptionText = 0xFF000013;
constexpr TColor clBtnHighlight = 0xFF000014;

constexpr TColor RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor(red) | TColor(green) << 8 | TColor(blue) << 16;
}
constexpr std::uint8_t GetRValue(TColor c) { return c & 0xFF; }
constexpr std::uint8_t GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// The colour as it would be drawn now: system colours follow the desktop
// theme where it has a matching colour, so the controls match it; the rest
// take the classic scheme's values. Unknown indices are black.
TColor ColorToRGB(TColor color);

// The drawn colour as an opaque pixel.
TPixel ToPixel(TColor color);

// The desktop theme's value of system colour index, when the platform has one
// (defined by each platform).
std::optional<TColor> ThemeColor(unsigned index);

// Free faces that stand in when a named face is not installed.
enum class TFontFallback {
  kNone,   // the desktop's choice
  kSerif,  // good free serif faces first
  kSans,   // good free sans-serif faces first
};

// A font: face name (empty: the desktop's default face), the faces that stand
// in for it, character height in pixels, weight and colour. Every change
// raises OnChange, which is how a control learns that its font changed.
class TFont {
 public:
  TFont() = default;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const std::string& Name() const { return name_; }
  TFontFallback Fallback() const { return fallback_; }
  int Height() const { return height_; }
  bool Bold() const { return bold_; }
  TColor Color() const { return color_; }

  void SetName(std::string name);
  void SetFallback(TFontFallback fallback);
  void SetHeight(int pixels);
  void SetBold(bool bold);
  void SetColor(TColor color);
  // Face, stand-ins, height and weight at once, with one OnChange.
  void SetFace(std::string name, TFontFallback fallback, int pixels, bool bold);

  // Takes every attribute of source (not its OnChange), then raises OnChange.
  void Assign(const TFont& source);

  std::function<void()> OnChange;

 private:
  void Changed();

  std::string name_;
  TFontFallback fallback_ = TFontFallback::kNone;
  int height_ = 11;
  bool bold_ = false;
  TColor color_ = clWindowText;
};

}  // namespace tarn
