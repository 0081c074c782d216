#include "platform/gui/Application.h"

#include <QEvent>
#include <QMetaObject>

#include "platform/gui/MessageBox.h"

namespace tarn {
namespace {
TApplication* gApplication = nullptr;
}

TApplication* Application() { return gApplication; }

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  gApplication = this;
}

TApplication::~TApplication() { gApplication = nullptr; }

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  setApplicationName(QString::fromStdString(title_));
  setApplicationDisplayName(QString::fromStdString(title_));
}

int TApplication::Run() {
  if (terminated_) {
    // Terminate came before the loop: let what is queued run, then end.
    processEvents();
    return 0;
  }
  return exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TApplication::CancelTermination() {
  terminated_ = false;
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void TApplication::HandleException(const std::exception& error) { ShowMessage(error.what()); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    HandleException(std::runtime_error("Unknown error"));
  }
  return false;
}

}  // namespace tarn
