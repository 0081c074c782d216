/*
 * Answers system colour lookups from the application's Qt palette, by mapping an index to a
 * palette role and reading that role's colour.
 */
#include "platform/gui/Graphics.h"

#include <QGuiApplication>
#include <QPalette>

namespace tarn {
namespace {

// The palette roles that match a system colour index.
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

}  // namespace

std::optional<TColor> ThemeColor(unsigned index) {
  const auto role = PaletteRole(index);
  // The palette belongs to the running application object, so before one exists the result is
  // empty, just as for an unmapped index.
  if (!role || qGuiApp == nullptr) return std::nullopt;
  // The active group is read whichever window has the focus, so the colours do not shift as a
  // window loses it.
  const QRgb rgb = QGuiApplication::palette().color(QPalette::Active, *role).rgb();
  // Each channel is 0..255.
  return RGB(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
             static_cast<std::uint8_t>(qBlue(rgb)));
}

}  // namespace tarn
