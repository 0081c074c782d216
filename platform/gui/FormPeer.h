#pragma once

// The platform's side of a form: its top-level window. The form behind it is
// the same on every platform.

#include <memory>
#include <optional>

#include "platform/gui/ControlPeer.h"
#include "platform/gui/Cursor.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Icon.h"
#include "platform/gui/PaintTarget.h"

namespace tarn {

// What the peer reports to its form.
class TFormSink {
 public:
  // Input on the form's own surface, not on a control.
  virtual void PointerInput(const TPointerInput& input) = 0;
  virtual void PaintRequested(TPaintTarget& target) = 0;
  // The window is about to be shown.
  virtual void Showing() = 0;
  // The window closes: by the user, the system, or Close.
  virtual void Closing() = 0;

 protected:
  ~TFormSink() = default;
};

class TFormPeer {
 public:
  virtual ~TFormPeer() = default;

  virtual void SetBorderless(bool borderless) = 0;
  // The size of the window's inside; the user cannot change it.
  virtual void SetFixedClientSize(TSize size) = 0;
  // Only the region's pixels are part of the window; the rest is cut out of
  // it, for input too. An empty region restores the whole window.
  virtual void SetShape(const TRegion& shape) = 0;
  virtual void SetIcon(const TIcon& icon) = 0;
  virtual void SetCursor(TCursor cursor) = 0;

  // Of the window's top-left corner on the screen.
  virtual TPoint Position() const = 0;
  virtual void MoveTo(TPoint position) = 0;
  // The usable part of the window's screen; none before it has one.
  virtual std::optional<TRect> WorkArea() const = 0;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Close() = 0;
  virtual void ShowMinimized() = 0;
  // Restores a minimised or hidden window to its normal state and shows it.
  virtual void ShowNormal() = 0;
  // Puts the window above the others and gives it the keyboard.
  virtual void BringToFront() = 0;
  virtual bool Visible() const = 0;
  virtual bool Minimized() const = 0;

  virtual void Invalidate() = 0;
};

// Defined by each platform.
std::unique_ptr<TFormPeer> MakeFormPeer(TFormSink& sink);

}  // namespace tarn
