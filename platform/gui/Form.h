#pragma once

// A top-level window that holds controls. A later control lies over an
// earlier one. Input on the form's own surface (not on a control) reaches
// MouseDown, MouseMove and MouseUp; moves only while a button is held.

#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/Control.h"
#include "platform/gui/Cursor.h"
#include "platform/gui/FormPeer.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Icon.h"

namespace tarn {

class TForm : private TFormSink {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // A control on this form that lives as long as the form.
  template <class T, class... Args>
  T* Make(Args&&... args) {
    auto control = std::make_unique<T>(this, std::forward<Args>(args)...);
    T* made = control.get();
    controls_.push_back(std::move(control));
    return made;
  }

  void SetBorderless(bool borderless) { peer_->SetBorderless(borderless); }
  // The user cannot change it.
  void SetClientSize(int width, int height);
  TRect ClientRect() const { return {0, 0, clientSize_.Width, clientSize_.Height}; }
  // Only the shape's pixels are part of the window; an empty one is all of it.
  void SetShape(TRegion shape);
  const TRegion& Shape() const { return shape_; }
  void SetIcon(const TIcon& icon) { peer_->SetIcon(icon); }
  void SetCursor(TCursor cursor) { peer_->SetCursor(cursor); }
  // Centres the window on its screen's usable part when it is first shown.
  void SetCentredOnFirstShow(bool centred) { centre_ = centred; }

  // Of the window's top-left corner on the screen.
  TPoint Position() const { return peer_->Position(); }
  void MoveTo(TPoint position) { peer_->MoveTo(position); }

  void Show() { peer_->Show(); }
  void Hide() { peer_->Hide(); }
  // Hides the window and runs Closing.
  void Close() { peer_->Close(); }
  void ShowMinimized() { peer_->ShowMinimized(); }
  // Back from minimised or hidden to the normal state, shown.
  void ShowNormal() { peer_->ShowNormal(); }
  void BringToFront() { peer_->BringToFront(); }
  bool Visible() const { return peer_->Visible(); }
  bool Minimized() const { return peer_->Minimized(); }
  void Invalidate() { peer_->Invalidate(); }

  // The platform's object behind the form, for the platform's own code.
  TFormPeer& Peer() { return *peer_; }

 protected:
  // A system paint of the form's surface beneath its controls.
  virtual void Paint(TPaintTarget& target);
  virtual void MouseDown(TMouseButton button, int x, int y);
  virtual void MouseMove(int x, int y);
  virtual void MouseUp(TMouseButton button, int x, int y);
  // The window closes.
  virtual void DoClose() {}

 private:
  void PointerInput(const TPointerInput& input) override;
  void PaintRequested(TPaintTarget& target) override { Paint(target); }
  void Showing() override;
  void Closing() override { DoClose(); }

  TSize clientSize_;
  TRegion shape_;
  bool centre_ = false;
  bool centred_ = false;
  // Declared first: the controls and their peers go before the form's.
  std::unique_ptr<TFormPeer> peer_;
  std::vector<std::unique_ptr<TControl>> controls_;
};

}  // namespace tarn
