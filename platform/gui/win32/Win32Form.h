#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gui/FormPeer.h"
#include "platform/gui/win32/Dib.h"
#include "platform/gui/win32/Handles.h"

namespace tarn::win32 {

class TWin32Control;

// A form as a top-level window. Its controls are windowless areas of it,
// bottom first: the form paints them in its own paint, over its own picture,
// and routes the pointer to the topmost one under it.
class TWin32Form final : public TFormPeer {
 public:
  explicit TWin32Form(TFormSink& sink);
  ~TWin32Form() override;
  TWin32Form(const TWin32Form&) = delete;
  TWin32Form& operator=(const TWin32Form&) = delete;

  void SetBorderless(bool borderless) override;
  void SetFixedClientSize(TSize size) override;
  void SetShape(const TRegion& shape) override;
  void SetIcon(const TIcon& icon) override;
  void SetCursor(TCursor cursor) override { cursor_ = cursor; }
  TPoint Position() const override;
  void MoveTo(TPoint position) override;
  std::optional<TRect> WorkArea() const override;
  void Show() override { ::ShowWindow(window_, SW_SHOW); }
  void Hide() override { ::ShowWindow(window_, SW_HIDE); }
  void Close() override { ::SendMessageW(window_, WM_CLOSE, 0, 0); }
  void ShowMinimized() override { ::ShowWindow(window_, SW_SHOWMINIMIZED); }
  void ShowNormal() override { ::ShowWindow(window_, SW_SHOWNORMAL); }
  void BringToFront() override;
  bool Visible() const override { return ::IsWindowVisible(window_) != FALSE; }
  bool Minimized() const override { return ::IsIconic(window_) != FALSE; }
  void Invalidate() override { ::InvalidateRect(window_, nullptr, FALSE); }

  HWND Handle() const { return window_; }
  // Runs when the user or the program minimises the window.
  std::function<void()> OnMinimized;

  // For the controls.
  void AddControl(TWin32Control& control);
  void RemoveControl(TWin32Control& control);
  void ControlHidden(TWin32Control& control);
  void InvalidateArea(const TRect& area);
  // Paints area (client coordinates) at once, through the system's paint.
  void PaintNow(const TRect& area);
  // A visible control above control covers part of area.
  bool CoveredAbove(const TWin32Control& control, const TRect& area) const;
  TRect ClientRect() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void Paint();
  void Pointer(const TPointerInput& input);
  bool SetPointerCursor();
  void Closed();

  TWin32Control* Hit(TPoint at) const;
  void SetHovered(TWin32Control* control);
  // The receiver of every pointer event between a press and the release of
  // the last button: a control, or the form's own surface (null).
  void Deliver(TWin32Control* receiver, TPointerInput input);
  void EndGrab();

  void ApplyStyle();
  void ApplyShape();

  TFormSink& sink_;
  HWND window_ = nullptr;
  TWindowHandle owned_;
  bool borderless_ = false;
  TSize clientSize_;
  TRegion shape_;
  TCursor cursor_ = TCursor::crDefault;
  TIconHandle bigIcon_;
  TIconHandle smallIcon_;
  std::unique_ptr<TDib> buffer_;

  std::vector<TWin32Control*> controls_;
  TWin32Control* hovered_ = nullptr;
  bool trackingLeave_ = false;
  std::optional<TWin32Control*> grab_;
};

// The window of a form made by this layer.
TWin32Form& Win32Form(TForm& form);

}  // namespace tarn::win32
