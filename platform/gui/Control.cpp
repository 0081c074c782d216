#include "platform/gui/Control.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace tarn {
namespace {

std::int16_t ToCoordinate(qreal value) {
  constexpr qreal kLow = std::numeric_limits<std::int16_t>::min();
  constexpr qreal kHigh = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(std::floor(value), kLow, kHigh));
}

TWMMouse ToMessage(std::uint32_t msg, const QMouseEvent& event) {
  TWMMouse message;
  message.Msg = msg;
  const auto buttons = event.buttons();
  const auto modifiers = event.modifiers();
  if (buttons & Qt::LeftButton) message.Keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) message.Keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) message.Keys |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) message.Keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) message.Keys |= MK_CONTROL;
  message.XPos = ToCoordinate(event.position().x());
  message.YPos = ToCoordinate(event.position().y());
  return message;
}

std::uint32_t MessageFor(const QMouseEvent& event) {
  if (event.button() != Qt::LeftButton) return 0;
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      return WM_LBUTTONDOWN;
    case QEvent::MouseButtonRelease:
      return WM_LBUTTONUP;
    case QEvent::MouseButtonDblClick:
      return WM_LBUTTONDBLCLK;
    default:
      return 0;
  }
}

TShiftState ShiftState(const TWMMouse& message) {
  TShiftState shift = 0;
  if (message.Keys & MK_SHIFT) shift |= ssShift;
  if (message.Keys & MK_CONTROL) shift |= ssCtrl;
  if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) shift |= ssAlt;
  if (message.Keys & MK_LBUTTON) shift |= ssLeft;
  if (message.Keys & MK_RBUTTON) shift |= ssRight;
  if (message.Keys & MK_MBUTTON) shift |= ssMiddle;
  return shift;
}

std::optional<TMouseButton> ToButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return TMouseButton::mbLeft;
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    default:
      return std::nullopt;
  }
}

}  // namespace

TControl::TControl(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  font_.OnChange = [this] { CMFontChanged(); };
}

void TControl::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
}

void TControl::CMMouseEnter(TWMMouse&) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TWMMouse&) {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::WMLButtonDown(TWMMouse& message) {
  clicked_ = true;
  ButtonDown(TMouseButton::mbLeft, message, 0);
}

void TControl::WMLButtonUp(TWMMouse& message) {
  if ((message.Keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) capture_ = false;
  if (std::exchange(clicked_, false) && rect().contains(message.XPos, message.YPos)) Click();
  ButtonUp(TMouseButton::mbLeft, message);
}

void TControl::WMLButtonDblClk(TWMMouse& message) {
  DblClick();
  ButtonDown(TMouseButton::mbLeft, message, ssDouble);
}

void TControl::CMFontChanged() { update(); }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::ButtonDown(TMouseButton button, const TWMMouse& message, TShiftState extra) {
  capture_ = true;
  if (OnMouseDown) {
    OnMouseDown(this, button, ShiftState(message) | extra, message.XPos, message.YPos);
  }
}

void TControl::ButtonUp(TMouseButton button, const TWMMouse& message) {
  if (OnMouseUp) {
    OnMouseUp(this, button, ShiftState(message), message.XPos, message.YPos);
  }
}

// Qt reports entry and exit only while no button is held; during a capture
// the moves tell whether the pointer is over the control. Either source may
// repeat what the other said, so only changes become messages.
void TControl::PointerEntered() {
  if (std::exchange(pointerInside_, true)) return;
  TWMMouse message{.Msg = CM_MOUSEENTER};
  CMMouseEnter(message);
}

void TControl::PointerLeft() {
  if (!std::exchange(pointerInside_, false)) return;
  TWMMouse message{.Msg = CM_MOUSELEAVE};
  CMMouseLeave(message);
}

void TControl::enterEvent(QEnterEvent*) { PointerEntered(); }

void TControl::leaveEvent(QEvent*) { PointerLeft(); }

void TControl::mousePressEvent(QMouseEvent* event) {
  TWMMouse message = ToMessage(MessageFor(*event), *event);
  if (message.Msg == WM_LBUTTONDOWN) {
    WMLButtonDown(message);
  } else if (const auto button = ToButton(event->button())) {
    ButtonDown(*button, message, 0);
  }
}

void TControl::mouseReleaseEvent(QMouseEvent* event) {
  TWMMouse message = ToMessage(MessageFor(*event), *event);
  if (message.Msg == WM_LBUTTONUP) {
    WMLButtonUp(message);
    return;
  }
  if (event->buttons() == Qt::NoButton) capture_ = false;
  if (const auto button = ToButton(event->button())) ButtonUp(*button, message);
}

void TControl::mouseDoubleClickEvent(QMouseEvent* event) {
  TWMMouse message = ToMessage(MessageFor(*event), *event);
  if (message.Msg == WM_LBUTTONDBLCLK) {
    WMLButtonDblClk(message);
  } else if (const auto button = ToButton(event->button())) {
    ButtonDown(*button, message, ssDouble);
  }
}

void TControl::mouseMoveEvent(QMouseEvent* event) {
  if (capture_) {
    if (rect().contains(event->position().toPoint())) {
      PointerEntered();
    } else {
      PointerLeft();
    }
  }
  const TWMMouse message = ToMessage(WM_MOUSEMOVE, *event);
  if (OnMouseMove) {
    OnMouseMove(this, ShiftState(message), message.XPos, message.YPos);
  }
}

}  // namespace tarn
