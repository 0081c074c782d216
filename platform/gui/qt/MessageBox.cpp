/*
 * Shows a modal message with a single OK button, titled after the application and owned by its
 * main form when there is one.
 */
#include "platform/gui/MessageBox.h"

#include <QMessageBox>

#include "platform/gui/Application.h"
#include "platform/gui/qt/Convert.h"
#include "platform/gui/qt/Widgets.h"

namespace tarn {

void ShowMessage(std::string_view text) {
  TApplication* application = Application();
  const QString caption =
      application != nullptr ? QString::fromStdString(application->Title()) : QString();
  QWidget* parent = application != nullptr && application->MainForm() != nullptr
                        ? &qt::QtWidget(*application->MainForm())
                        : nullptr;
  QMessageBox box(QMessageBox::NoIcon, caption, qt::ToQString(text), QMessageBox::Ok, parent);
  // Runs a nested event loop until the box is dismissed, so timers and paints go on meanwhile.
  box.exec();
}

}  // namespace tarn
