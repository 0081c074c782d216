#include "platform/gui/Graphics.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <optional>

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

std::optional<QPalette::ColorRole> PaletteRole(unsigned index) {
  switch (index) {
    case 5:
      return QPalette::Base;
    case 8:
      return QPalette::WindowText;
    case 13:
      return QPalette::Highlight;
    case 14:
      return QPalette::HighlightedText;
    case 15:
      return QPalette::Button;
    case 16:
      return QPalette::Dark;
    case 18:
      return QPalette::ButtonText;
    case 20:
      return QPalette::Light;
    case 21:
      return QPalette::Shadow;
    case 22:
      return QPalette::Midlight;
    case 23:
      return QPalette::ToolTipText;
    case 24:
      return QPalette::ToolTipBase;
    default:
      return std::nullopt;
  }
}

TColor SystemColor(unsigned index) {
  if (index >= kClassicColors.size()) return clBlack;
  const auto role = PaletteRole(index);
  if (!role || qGuiApp == nullptr) return kClassicColors[index];
  const QRgb rgb = QGuiApplication::palette().color(QPalette::Active, *role).rgb();
  // Each channel is 0..255.
  return RGB(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
             static_cast<std::uint8_t>(qBlue(rgb)));
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if ((color & kSystemFlag) != 0) return SystemColor(color & 0xFF);
  return color & 0xFFFFFF;
}

QRgb ToQRgb(TColor color) {
  const TColor c = ColorToRGB(color);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

void TFont::SetName(std::string name) {
  name_ = std::move(name);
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
  height_ = source.height_;
  bold_ = source.bold_;
  color_ = source.color_;
  Changed();
}

QFont TFont::ToQFont() const {
  QFont font = QGuiApplication::font();
  if (!name_.empty()) font.setFamilies({QString::fromStdString(name_)});
  if (height_ > 0) font.setPixelSize(height_);
  font.setBold(bold_);
  return font;
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

}  // namespace tarn
