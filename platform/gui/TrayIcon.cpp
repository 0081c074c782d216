#include "platform/gui/TrayIcon.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tarn {
namespace {

constexpr std::size_t kBalloonTitleLimit = 63;
constexpr std::size_t kBalloonTextLimit = 255;

QSystemTrayIcon::MessageIcon ToQt(TTrayIcon::BalloonKind kind) {
  switch (kind) {
    case TTrayIcon::BalloonKind::Info:
      return QSystemTrayIcon::Information;
    case TTrayIcon::BalloonKind::Warning:
      return QSystemTrayIcon::Warning;
    case TTrayIcon::BalloonKind::Error:
      return QSystemTrayIcon::Critical;
    case TTrayIcon::BalloonKind::None:
      break;
  }
  return QSystemTrayIcon::NoIcon;
}

}  // namespace

TTrayIcon::TTrayIcon(QWidget* mainForm, const QIcon& icon)
    : mainForm_(mainForm), icon_(std::make_unique<QSystemTrayIcon>(icon)) {
  icon_->show();
  mainForm_->installEventFilter(this);
  // A click on the icon brings the window back, as players expect.
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
              ShowMainForm();
            }
          });
}

TTrayIcon::~TTrayIcon() { mainForm_->removeEventFilter(this); }

void TTrayIcon::SetHint(std::string hint) {
  hint_ = std::move(hint);
  icon_->setToolTip(QString::fromStdString(hint_));
}

bool TTrayIcon::IconVisible() const { return icon_->isVisible(); }

void TTrayIcon::ShowBalloonHint(const std::string& title, const std::string& text, BalloonKind kind,
                                int timeoutSeconds) {
  lastBalloon_ = {title.substr(0, kBalloonTitleLimit), text.substr(0, kBalloonTextLimit), kind,
                  timeoutSeconds};
  // A carriage return separates lines in the balloon's text.
  QString shown = QString::fromStdString(lastBalloon_.text);
  shown.replace('\r', '\n');
  icon_->showMessage(QString::fromStdString(lastBalloon_.title), shown, ToQt(kind),
                     timeoutSeconds * 1000);
}

void TTrayIcon::ShowMainForm() {
  mainForm_->showNormal();
  mainForm_->raise();
  mainForm_->activateWindow();
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event) {
  // Minimising hides the window into the tray; the icon stays.
  if (watched == mainForm_ && event->type() == QEvent::WindowStateChange &&
      mainForm_->isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
    QTimer::singleShot(0, mainForm_, [form = mainForm_] { form->hide(); });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tarn
