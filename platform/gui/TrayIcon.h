#pragma once

#include <memory>
#include <string>

#include "platform/gui/Icon.h"
#include "platform/gui/TrayIconPeer.h"

namespace tarn {

class TForm;

// The tray presence of the main window: an icon with a hint, balloon hints,
// and minimise-to-tray. A click on the icon brings the window back. The icon
// comes back by itself when the tray host restarts.
class TTrayIcon {
 public:
  using BalloonKind = TBalloonKind;

  TTrayIcon(TForm& mainForm, const TIcon& icon);
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);

  // Title up to 63 and text up to 255 characters; longer ones are cut.
  void ShowBalloonHint(const std::string& title, const std::string& text, BalloonKind kind,
                       int timeoutSeconds);
  // Restores the main window from the tray or from the minimised state, shows
  // it and brings it to the front.
  void ShowMainForm();

  // What the last balloon showed (for tests).
  struct Balloon {
    std::string Title, Text;
    BalloonKind Kind = BalloonKind::None;
    int TimeoutSeconds = 0;
  };
  const Balloon& LastBalloon() const { return lastBalloon_; }
  bool IconVisible() const { return peer_->IconVisible(); }

 private:
  TForm& mainForm_;
  std::string hint_;
  Balloon lastBalloon_;
  std::unique_ptr<TTrayIconPeer> peer_;
};

}  // namespace tarn
