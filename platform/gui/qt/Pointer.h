#pragma once

#include <QMouseEvent>

#include "platform/gui/ControlPeer.h"

namespace tarn::qt {

// A Qt mouse event as the pointer input a control or form handles.
TPointerInput FromMouseEvent(const QMouseEvent& event, TPointerAction action);

}  // namespace tarn::qt
