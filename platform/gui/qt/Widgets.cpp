#include "platform/gui/qt/Widgets.h"

#include "platform/gui/Control.h"
#include "platform/gui/Form.h"
#include "platform/gui/qt/QtControl.h"
#include "platform/gui/qt/QtForm.h"

namespace tarn::qt {

// Every peer of a Qt build is a Qt one.
QWidget& QtWidget(TControl& control) { return static_cast<TQtControl&>(control.Peer()); }

QWidget& QtWidget(TForm& form) { return static_cast<TQtForm&>(form.Peer()); }

}  // namespace tarn::qt
