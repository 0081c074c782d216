/*
 * Translates a Qt mouse event into the toolkit-neutral pointer input that controls and forms
 * receive.
 */
#include "platform/gui/qt/Pointer.h"

#include "platform/gui/Messages.h"

namespace tarn::qt {
namespace {

std::optional<TMouseButton> ToButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return TMouseButton::mbLeft;
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    default:
      // A move ends up here too, since Qt reports NoButton as its cause.
      return std::nullopt;
  }
}

// Builds the mask from what is held at the time of the event: the left button with Shift gives
// MK_LBUTTON | MK_SHIFT. On a release, Qt no longer counts the released button as held, so its bit
// is clear.
std::uint32_t Keys(const QMouseEvent& event) {
  std::uint32_t keys = 0;
  const auto buttons = event.buttons();
  const auto modifiers = event.modifiers();
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

}  // namespace

TPointerInput FromMouseEvent(const QMouseEvent& event, TPointerAction action) {
  TPointerInput input;
  input.Action = action;
  input.Button = ToButton(event.button());
  input.Keys = Keys(event);
  // Counts every held button, including side buttons that have no bit in Keys.
  input.AnyButtonHeld = event.buttons() != Qt::NoButton;
  input.X = event.position().x();
  input.Y = event.position().y();
  return input;
}

}  // namespace tarn::qt
