#pragma once

// The platform's side of a control: what a control asks of its window
// system object, and what that object reports back. A platform implements
// the peer (a child window, or a windowless area its form paints and routes
// input to); the control behind it is the same on every platform.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/gui/Cursor.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/PaintTarget.h"
#include "platform/gui/Pixels.h"

namespace tarn {

class TForm;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum class TPointerAction { kEnter, kLeave, kPress, kRelease, kDoubleClick, kMove };

// One pointer event as the window system reports it.
struct TPointerInput {
  TPointerAction Action = TPointerAction::kMove;
  // The button that went down or up; none for another button and for moves.
  std::optional<TMouseButton> Button;
  // MK_ flags of the buttons held after the event and of Shift and Ctrl.
  std::uint32_t Keys = 0;
  // Any button is held after the event, one without an MK_ flag included.
  bool AnyButtonHeld = false;
  // In the receiver's client coordinates, maybe between pixels.
  double X = 0;
  double Y = 0;
};

// Whether the Alt key is down now (defined by each platform).
bool AltKeyDown();

// Whether the control's picture covers all of it.
enum class TControlBackground {
  kTransparent,  // what lies beneath shows where the control draws nothing
  kOpaque,       // the control paints every pixel of itself
};

// What the peer reports to its control.
class TControlSink {
 public:
  virtual void PointerInput(const TPointerInput& input) = 0;
  // The system asks the control to paint itself on target.
  virtual void PaintRequested(TPaintTarget& target) = 0;

 protected:
  ~TControlSink() = default;
};

class TControlPeer {
 public:
  virtual ~TControlPeer() = default;

  // In the form's client coordinates.
  virtual void SetBounds(const TRect& bounds) = 0;
  // A control without a form shows nowhere, whatever it is told.
  virtual void SetVisible(bool visible) = 0;
  // Visible on a form that is shown.
  virtual bool Showing() const = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  // A system paint of the whole control follows on a later turn of the
  // event loop.
  virtual void Invalidate() = 0;
  // Outside a system paint: puts the part source of an image with its
  // top-left corner at pos of the control on the screen now, under whatever
  // lies above the control.
  virtual void DrawNow(TPoint pos, const TPixels& image, const TRect& source) = 0;
};

// Defined by each platform; parent may be null.
std::unique_ptr<TControlPeer> MakeControlPeer(TControlSink& sink, TForm* parent,
                                              TControlBackground background);

}  // namespace tarn
