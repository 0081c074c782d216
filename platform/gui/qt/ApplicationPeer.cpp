/*
 * Runs the Qt application object behind the program's application peer. Events are delivered
 * through the overridden notify, which turns an escaping exception into a call of handleError, so
 * the event loop goes on. Quit is posted to the event queue instead of acting at once, which is
 * what lets CancelQuit withdraw it.
 */
#include "platform/gui/ApplicationPeer.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <stdexcept>

namespace tarn {
namespace {

// Qt's GUI libraries are built without exception support: an error escaping
// an event handler is caught here, before it can unwind through them.
class TQtApplication : public QApplication {
 public:
  // QApplication keeps the reference to argc and the argv pointer, so both must stay valid as long
  // as this object exists.
  TQtApplication(int& argc, char** argv, std::function<void(const std::exception&)> handleError)
      : QApplication(argc, argv), handleError_(std::move(handleError)) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      // The handler runs outside the try block, so it must not throw itself: its exception would
      // leave notify and unwind into Qt.
      handleError_(error);
    } catch (...) {
      handleError_(std::runtime_error("Unknown error"));
    }
    // Reached only after an exception; tells Qt the event was not handled.
    return false;
  }

 private:
  std::function<void(const std::exception&)> handleError_;
};

class TQtApplicationPeer : public TApplicationPeer {
 public:
  TQtApplicationPeer(int& argc, char** argv, std::function<void(const std::exception&)> handleError)
      : application_(argc, argv, std::move(handleError)) {}

  void SetTitle(const std::string& title) override {
    QApplication::setApplicationName(QString::fromStdString(title));
    QApplication::setApplicationDisplayName(QString::fromStdString(title));
  }
  int Exec() override { return QApplication::exec(); }
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  void Quit() override {
    // Being queued, a quit requested before Exec starts still takes effect once the loop runs.
    QMetaObject::invokeMethod(&application_, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  void CancelQuit() override {
    // A queued call is a MetaCall event on the receiver, so this drops the pending quit along with
    // any other call queued to the application object.
    QCoreApplication::removePostedEvents(&application_, QEvent::MetaCall);
  }

 private:
  TQtApplication application_;
};

}  // namespace

std::unique_ptr<TApplicationPeer> MakeApplicationPeer(
    int& argc, char** argv, std::function<void(const std::exception&)> handleError) {
  return std::make_unique<TQtApplicationPeer>(argc, argv, std::move(handleError));
}

}  // namespace tarn
