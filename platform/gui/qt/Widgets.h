#pragma once

// The Qt widgets behind our controls and forms, for Qt's own code (the
// program entry, tests that drive the window system).

#include <QWidget>

namespace tarn {
class TControl;
class TForm;
}  // namespace tarn

namespace tarn::qt {

QWidget& QtWidget(TControl& control);
QWidget& QtWidget(TForm& form);

}  // namespace tarn::qt
