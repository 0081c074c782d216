/*
 * Puts the application in the system tray: it shows the icon with its hint and balloons, reports
 * clicks through a callback, and hides the main form when that is minimised. To notice this, the
 * peer filters the events of the form's widget from construction to destruction, so the widget
 * must outlive it. Nothing here brings the form back; the callback is the place for that.
 */
#include "platform/gui/TrayIconPeer.h"

#include <QEvent>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "platform/gui/qt/Convert.h"
#include "platform/gui/qt/Widgets.h"

namespace tarn {
namespace {

QSystemTrayIcon::MessageIcon ToQt(TBalloonKind kind) {
  switch (kind) {
    case TBalloonKind::Info:
      return QSystemTrayIcon::Information;
    case TBalloonKind::Warning:
      return QSystemTrayIcon::Warning;
    case TBalloonKind::Error:
      return QSystemTrayIcon::Critical;
    case TBalloonKind::None:
      break;
  }
  return QSystemTrayIcon::NoIcon;
}

QIcon ToQIcon(const TIcon& icon) {
  QIcon qicon;
  // Copies: the pixmaps must not share the pixels' memory.
  for (const TPixels& image : icon.Images) {
    qicon.addPixmap(QPixmap::fromImage(qt::ImageView(image).copy()));
  }
  return qicon;
}

class TQtTrayIcon : public QObject, public TTrayIconPeer {
 public:
  TQtTrayIcon(QWidget& mainForm, const TIcon& icon, std::function<void()> activated)
      : mainForm_(mainForm), icon_(ToQIcon(icon)) {
    icon_.show();
    mainForm_.installEventFilter(this);
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [activated = std::move(activated)](QSystemTrayIcon::ActivationReason reason) {
              // Other reasons, such as a request for the context menu, are ignored. A double click
              // may be preceded by a Trigger for its first click, so the callback should bear
              // running twice.
              if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                activated();
              }
            });
  }
  ~TQtTrayIcon() override { mainForm_.removeEventFilter(this); }

  void SetHint(const std::string& hint) override { icon_.setToolTip(QString::fromStdString(hint)); }

  void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                   int timeoutSeconds) override {
    QString shown = QString::fromStdString(text);
    // Line breaks given as a carriage return become newlines, so "a\rb" shows as two lines.
    shown.replace('\r', '\n');
    icon_.showMessage(QString::fromStdString(title), shown, ToQt(kind), timeoutSeconds * 1000);
  }

  bool IconVisible() const override { return icon_.isVisible(); }

 protected:
  // Without a system tray the window just stays minimised, since a hidden one would have no icon
  // to return by.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Minimising hides the window into the tray; the icon stays.
    if (watched == &mainForm_ && event->type() == QEvent::WindowStateChange &&
        mainForm_.isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
      // Hiding waits for the event loop, so it does not happen in the midst of the state change.
      // With the form as context, the call is dropped if the widget is destroyed first.
      QTimer::singleShot(0, &mainForm_, [form = &mainForm_] { form->hide(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget& mainForm_;
  QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TTrayIconPeer> MakeTrayIconPeer(TForm& mainForm, const TIcon& icon,
                                                std::function<void()> activated) {
  return std::make_unique<TQtTrayIcon>(qt::QtWidget(mainForm), icon, std::move(activated));
}

}  // namespace tarn
