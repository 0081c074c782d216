/*
 * Links the main window with the platform's tray icon: hints and balloons go out to the peer, and
 * a click on the icon comes back as ShowMainForm. The form is held by reference and must outlive
 * this object.
 */
#include "platform/gui/TrayIcon.h"

#include <utility>

#include "platform/gui/Form.h"

namespace tarn {
namespace {

constexpr std::size_t kBalloonTitleLimit = 63;
constexpr std::size_t kBalloonTextLimit = 255;

}  // namespace

// The callback captures this, so the object must stay at one address, as the deleted copy
// operations ensure.
TTrayIcon::TTrayIcon(TForm& mainForm, const TIcon& icon)
    : mainForm_(mainForm), peer_(MakeTrayIconPeer(mainForm, icon, [this] { ShowMainForm(); })) {}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::SetHint(std::string hint) {
  hint_ = std::move(hint);
  peer_->SetHint(hint_);
}

void TTrayIcon::ShowBalloonHint(const std::string& title, const std::string& text, BalloonKind kind,
                                int timeoutSeconds) {
  // The record holds the cut strings, the same ones the peer is given; shorter or empty strings
  // pass through substr unchanged.
  lastBalloon_ = {title.substr(0, kBalloonTitleLimit), text.substr(0, kBalloonTextLimit), kind,
                  timeoutSeconds};
  peer_->ShowBalloon(lastBalloon_.Title, lastBalloon_.Text, kind, timeoutSeconds);
}

void TTrayIcon::ShowMainForm() {
  mainForm_.ShowNormal();
  mainForm_.BringToFront();
}

}  // namespace tarn
