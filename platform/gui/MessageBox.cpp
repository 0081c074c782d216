/*
 * Shows text in a Qt message box, whose exec blocks the caller until the user dismisses it.
 */
#include "platform/gui/MessageBox.h"

#include <QMessageBox>

#include "platform/gui/Application.h"

namespace tarn {

void ShowMessage(std::string_view text) {
  // With no application object the caption stays empty and the box gets no parent.
  const QString caption =
      Application() != nullptr ? QString::fromStdString(Application()->Title()) : QString();
  QMessageBox box(QMessageBox::NoIcon, caption,
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, Application() != nullptr ? Application()->MainForm() : nullptr);
  box.exec();
}

}  // namespace tarn
