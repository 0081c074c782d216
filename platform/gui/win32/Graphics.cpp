#include "platform/gui/Graphics.h"

#include "platform/gui/win32/Win32.h"

namespace tarn {

// Every index the classic scheme names is one of the desktop's colours;
// GetSysColor's 0x00BBGGRR is our layout.
std::optional<TColor> ThemeColor(unsigned index) {
  if (index > COLOR_MENUBAR || ::GetSysColorBrush(static_cast<int>(index)) == nullptr) {
    return std::nullopt;
  }
  return static_cast<TColor>(::GetSysColor(static_cast<int>(index)));
}

}  // namespace tarn
