/*
 * Turns the peer's pointer events into mouse messages and runs the base behaviour for each.
 * PointerInput picks a step by action; the left button goes through the virtual WM handlers, the
 * other buttons straight to ButtonDown and ButtonUp. Three flags carry state between events:
 * capture_ from a press to the last release, clicked_ from a left press to its release, and
 * pointerInside_ between entry and exit. Bounds and visibility are stored here and passed on to
 * the peer.
 */
#include "platform/gui/Control.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarn {
namespace {

std::int16_t ToCoordinate(double value) {
  constexpr double kLow = std::numeric_limits<std::int16_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int16_t>::max();
  // Rounds down, so -0.5 becomes -1 and stays left of the control, where a plain cast would give
  // 0. The clamp comes before the cast because converting a double outside the target's range is
  // undefined.
  return static_cast<std::int16_t>(std::clamp(std::floor(value), kLow, kHigh));
}

// The pixel a position between pixels falls nearest to.
TPoint Nearest(const TPointerInput& input) {
  return {static_cast<int>(std::floor(input.X + 0.5)), static_cast<int>(std::floor(input.Y + 0.5))};
}

TWMMouse ToMessage(std::uint32_t msg, const TPointerInput& input) {
  TWMMouse message;
  message.Msg = msg;
  message.Keys = input.Keys;
  message.XPos = ToCoordinate(input.X);
  message.YPos = ToCoordinate(input.Y);
  return message;
}

bool IsLeft(const TPointerInput& input) { return input.Button == TMouseButton::mbLeft; }

TShiftState ShiftState(const TWMMouse& message) {
  TShiftState shift = 0;
  if (message.Keys & MK_SHIFT) shift |= ssShift;
  if (message.Keys & MK_CONTROL) shift |= ssCtrl;
  // The message's Keys are not asked for Alt; its state is read when the shift state is built.
  if (AltKeyDown()) shift |= ssAlt;
  if (message.Keys & MK_LBUTTON) shift |= ssLeft;
  if (message.Keys & MK_RBUTTON) shift |= ssRight;
  if (message.Keys & MK_MBUTTON) shift |= ssMiddle;
  return shift;
}

}  // namespace

// peer_ is declared last, so the other fields are already set when the peer receives *this, and
// the peer is destroyed before them.
TControl::TControl(TForm* parent, TControlBackground background)
    : peer_(MakeControlPeer(*this, parent, background)) {
  font_.OnChange = [this] { CMFontChanged(); };
}

TControl::~TControl() = default;

void TControl::SetBounds(int left, int top, int width, int height) {
  // A negative size becomes 0: left 10 with width -4 gives a right edge of 10.
  bounds_ = {left, top, left + std::max(width, 0), top + std::max(height, 0)};
  peer_->SetBounds(bounds_);
}

void TControl::SetSize(int width, int height) {
  SetBounds(bounds_.Left, bounds_.Top, width, height);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  peer_->SetVisible(visible);
}

bool TControl::Showing() const { return peer_->Showing(); }

void TControl::SetCursor(TCursor cursor) { peer_->SetCursor(cursor); }

void TControl::Invalidate() { peer_->Invalidate(); }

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
  // A click needs a left press before it and a release inside the control. clicked_ is cleared
  // either way, before OnClick runs, and OnClick comes ahead of OnMouseUp.
  if (std::exchange(clicked_, false) && ClientRect().Contains({message.XPos, message.YPos})) {
    Click();
  }
  ButtonUp(TMouseButton::mbLeft, message);
}

void TControl::WMLButtonDblClk(TWMMouse& message) {
  DblClick();
  // Leaves clicked_ unset, so the release that follows raises OnMouseUp but no second OnClick.
  ButtonDown(TMouseButton::mbLeft, message, ssDouble);
}

void TControl::CMFontChanged() { Invalidate(); }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::PaintOn(TPaintTarget&) {}

void TControl::ButtonDown(TMouseButton button, const TWMMouse& message, TShiftState extra) {
  // Set even without a handler, since Moved relies on it to track entry and exit while a button is
  // held.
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

void TControl::PointerInput(const TPointerInput& input) {
  switch (input.Action) {
    case TPointerAction::kEnter:
      PointerEntered();
      break;
    case TPointerAction::kLeave:
      PointerLeft();
      break;
    case TPointerAction::kPress:
      Pressed(input);
      break;
    case TPointerAction::kRelease:
      Released(input);
      break;
    case TPointerAction::kDoubleClick:
      DoubleClicked(input);
      break;
    case TPointerAction::kMove:
      Moved(input);
      break;
  }
}

void TControl::Pressed(const TPointerInput& input) {
  TWMMouse message = ToMessage(IsLeft(input) ? WM_LBUTTONDOWN : 0, input);
  if (IsLeft(input)) {
    WMLButtonDown(message);
  } else if (input.Button) {
    ButtonDown(*input.Button, message, 0);
  }
}

void TControl::Released(const TPointerInput& input) {
  TWMMouse message = ToMessage(IsLeft(input) ? WM_LBUTTONUP : 0, input);
  if (IsLeft(input)) {
    WMLButtonUp(message);
    return;
  }
  // With left and right both held, letting go of the right one keeps the capture until the left
  // comes up too.
  if (!input.AnyButtonHeld) capture_ = false;
  if (input.Button) ButtonUp(*input.Button, message);
}

void TControl::DoubleClicked(const TPointerInput& input) {
  TWMMouse message = ToMessage(IsLeft(input) ? WM_LBUTTONDBLCLK : 0, input);
  if (IsLeft(input)) {
    WMLButtonDblClk(message);
  } else if (input.Button) {
    ButtonDown(*input.Button, message, ssDouble);
  }
}

// Window systems report entry and exit only while no button is held; during
// a capture the moves tell whether the pointer is over the control. Either
// source may repeat what the other said, so only changes become messages.
void TControl::Moved(const TPointerInput& input) {
  // Entry or exit is settled first, so OnMouseEnter or OnMouseLeave runs before the OnMouseMove of
  // the same event.
  if (capture_) {
    if (ClientRect().Contains(Nearest(input))) {
      PointerEntered();
    } else {
      PointerLeft();
    }
  }
  const TWMMouse message = ToMessage(WM_MOUSEMOVE, input);
  if (OnMouseMove) {
    OnMouseMove(this, ShiftState(message), message.XPos, message.YPos);
  }
}

void TControl::PointerEntered() {
  // The flag changes before the handler runs, so an entry reported again from inside that handler
  // is dropped.
  if (std::exchange(pointerInside_, true)) return;
  TWMMouse message{.Msg = CM_MOUSEENTER};
  CMMouseEnter(message);
}

void TControl::PointerLeft() {
  if (!std::exchange(pointerInside_, false)) return;
  TWMMouse message{.Msg = CM_MOUSELEAVE};
  CMMouseLeave(message);
}

}  // namespace tarn
