#pragma once

// The base of the skin controls: a control on a form that turns the pointer
// events its peer reports into the mouse messages a control handles, in the
// order a user's pointer produces them, with the base behaviour of each
// (mouse capture, click, double click and the notifications).

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/ControlPeer.h"
#include "platform/gui/Cursor.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

namespace tarn {

class TControl;
class TForm;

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

class TControl : private TControlSink {
 public:
  // A control must not outlive its form; without a form it shows nowhere.
  explicit TControl(TForm* parent = nullptr,
                    TControlBackground background = TControlBackground::kTransparent);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // In the form's client coordinates.
  void SetBounds(int left, int top, int width, int height);
  // Keeps the top-left corner where it is.
  void SetSize(int width, int height);
  TRect BoundsRect() const { return bounds_; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  TRect ClientRect() const { return {0, 0, Width(), Height()}; }

  // Visible unless hidden, and so at first.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible on a form that is shown.
  bool Showing() const;

  void SetCursor(TCursor cursor);
  // The control paints itself anew on a later turn of the event loop.
  void Invalidate();

  // A font change reaches the control as CMFontChanged.
  TFont& Font() { return font_; }

  // Between a button going down on the control and the last button coming up,
  // the control gets every mouse message, wherever the pointer is.
  bool MouseCapture() const { return capture_; }

  // The platform's object behind the control, for the platform's own code.
  TControlPeer& Peer() { return *peer_; }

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

  // A system paint on target; the base paints nothing.
  virtual void PaintOn(TPaintTarget& target);

 private:
  void PointerInput(const TPointerInput& input) override;
  void PaintRequested(TPaintTarget& target) override { PaintOn(target); }

  void Pressed(const TPointerInput& input);
  void Released(const TPointerInput& input);
  void DoubleClicked(const TPointerInput& input);
  void Moved(const TPointerInput& input);
  void PointerEntered();
  void PointerLeft();
  void ButtonDown(TMouseButton button, const TWMMouse& message, TShiftState extra);
  void ButtonUp(TMouseButton button, const TWMMouse& message);

  TRect bounds_;
  bool visible_ = true;
  TFont font_;
  bool pointerInside_ = false;
  bool capture_ = false;
  bool clicked_ = false;
  std::unique_ptr<TControlPeer> peer_;
};

}  // namespace tarn
