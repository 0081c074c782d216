#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>
#include <string>

class QWidget;

namespace tarn {

// The tray presence of the main window: an icon with a hint, balloon hints,
// and minimise-to-tray. The icon comes back by itself when the tray host
// restarts.
class TTrayIcon : public QObject {
 public:
  enum class BalloonKind { None, Info, Warning, Error };

  TTrayIcon(QWidget* mainForm, const QIcon& icon);
  ~TTrayIcon() override;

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
    std::string title, text;
    BalloonKind kind = BalloonKind::None;
    int timeoutSeconds = 0;
  };
  const Balloon& LastBalloon() const { return lastBalloon_; }
  bool IconVisible() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mainForm_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::string hint_;
  Balloon lastBalloon_;
};

}  // namespace tarn
