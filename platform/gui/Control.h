#pragma once

// The base of the skin controls: a windowless child widget that turns Qt's
// pointer events into the mouse messages a control handles, in the order a
// user's pointer produces them, with the base behaviour of each (mouse
// capture, click, double click and the notifications).

#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

namespace tarn {

class TControl;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = std::uint32_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

// An unset event is skipped.
using TNotifyEvent = std::function<void(TControl* sender)>;
using TMouseEvent =
    std::function<void(TControl* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TControl* sender, TShiftState shift, int x, int y)>;

class TControl : public QWidget {
 public:
  explicit TControl(QWidget* parent = nullptr);

  void SetBounds(int left, int top, int width, int height);

  // A font change reaches the control as CMFontChanged.
  TFont& Font() { return font_; }

  // Between a button going down on the control and the last button coming up,
  // the control gets every mouse message, wherever the pointer is.
  bool MouseCapture() const { return capture_; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  // Message handlers; an override calls the base for the base behaviour.
  virtual void CMMouseEnter(TWMMouse& message);
  virtual void CMMouseLeave(TWMMouse& message);
  virtual void WMLButtonDown(TWMMouse& message);
  virtual void WMLButtonUp(TWMMouse& message);
  virtual void WMLButtonDblClk(TWMMouse& message);
  virtual void CMFontChanged();

  virtual void Click();
  virtual void DblClick();

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void PointerEntered();
  void PointerLeft();
  void ButtonDown(TMouseButton button, const TWMMouse& message, TShiftState extra);
  void ButtonUp(TMouseButton button, const TWMMouse& message);

  TFont font_;
  bool pointerInside_ = false;
  bool capture_ = false;
  bool clicked_ = false;
};

}  // namespace tarn
