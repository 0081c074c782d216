/*
 * Creates the Qt widget that backs a control and reports the Alt key.
 */
#include "platform/gui/ControlPeer.h"

#include <QGuiApplication>

#include "platform/gui/qt/QtControl.h"
#include "platform/gui/qt/Widgets.h"

namespace tarn {

// Qt updates this state as it processes input events, so it matches the event being handled, not
// the live keyboard.
bool AltKeyDown() { return (QGuiApplication::keyboardModifiers() & Qt::AltModifier) != 0; }

std::unique_ptr<TControlPeer> MakeControlPeer(TControlSink& sink, TForm* parent,
                                              TControlBackground background) {
  // A control without a form is given a null parent widget.
  QWidget* parentWidget = parent != nullptr ? &qt::QtWidget(*parent) : nullptr;
  return std::make_unique<qt::TQtControl>(sink, parentWidget, background);
}

}  // namespace tarn
