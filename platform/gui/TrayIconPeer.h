#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/Icon.h"

namespace tarn {

class TForm;

enum class TBalloonKind { None, Info, Warning, Error };

// The platform's tray icon of a main window. Minimising the window hides it
// into the tray while a tray is there; the icon comes back by itself when
// the tray host restarts.
class TTrayIconPeer {
 public:
  virtual ~TTrayIconPeer() = default;
  virtual void SetHint(const std::string& hint) = 0;
  // A carriage return in text starts a new line.
  virtual void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                           int timeoutSeconds) = 0;
  virtual bool IconVisible() const = 0;
};

// Defined by each platform; activated runs when the user clicks the icon.
std::unique_ptr<TTrayIconPeer> MakeTrayIconPeer(TForm& mainForm, const TIcon& icon,
                                                std::function<void()> activated);

}  // namespace tarn
