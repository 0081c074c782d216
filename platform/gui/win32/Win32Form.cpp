/*
 * Runs a top-level window and the windowless controls on it. Window messages arrive at a static
 * procedure, which finds the form through the window's user data and passes them on as pointer
 * input, painting or notices to the sink. The order of the control list is the stacking order,
 * last on top, and painting, hit testing and the covering test all rest on it. Hover and grab
 * decide which control hears the pointer, and sinks may call back into the form while they are
 * being told, so state is changed before they are called.
 */
#include "platform/gui/win32/Win32Form.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/gui/Application.h"
#include "platform/gui/Form.h"
#include "platform/gui/win32/AppState.h"
#include "platform/gui/win32/DibPaintTarget.h"
#include "platform/gui/win32/Errors.h"
#include "platform/gui/win32/Icons.h"
#include "platform/gui/win32/Pointer.h"
#include "platform/gui/win32/Win32Control.h"
#include "platform/os/Text-win32.h"

namespace tarn::win32 {
namespace {

constexpr wchar_t kClassName[] = L"TarnForm";

// Fixed size: no sizing frame and no maximise box.
DWORD StyleFor(bool borderless) {
  return borderless ? WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX
                    : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

// The forms now alive, kept so that closing one can tell whether another is still shown.
std::set<TWin32Form*>& Forms() {
  static std::set<TWin32Form*> forms;
  return forms;
}

TRect FromRECT(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
          static_cast<int>(r.bottom)};
}

RECT ToRECT(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The banded rectangles go to the system as they are, in one region.
TRegionHandle MakeRegion(const TRegion& shape, TPoint offset) {
  // The system wants one block, the header followed directly by the rectangles: three of them take
  // 32 + 3 * 16 = 80 bytes.
  const auto count = shape.Rects().size();
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(count);
  header->nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
  header->rcBound = ToRECT(shape.BoundingRect().Translated(offset));
  auto* rects = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  for (std::size_t i = 0; i < count; ++i) rects[i] = ToRECT(shape.Rects()[i].Translated(offset));
  return TRegionHandle(::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                         reinterpret_cast<const RGNDATA*>(data.data())));
}

void RegisterFormClass(WNDPROC procedure) {
  // Only the first call registers, with the procedure it was given; later calls just read the
  // stored result.
  static const bool registered = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // Double clicks come as messages of their own, as controls expect.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  if (!registered) throw std::runtime_error("Cannot register the window class");
}

// Paints between BeginPaint and EndPaint, whatever the painting throws.
class TPaintScope {
 public:
  explicit TPaintScope(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  ~TPaintScope() { ::EndPaint(window_, &paint_); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC Dc() const { return dc_; }
  TRect Area() const { return FromRECT(paint_.rcPaint); }

 private:
  HWND window_;
  // Must stay declared before dc_: members are initialised in this order, and the zeroing has to
  // come before BeginPaint fills the structure.
  PAINTSTRUCT paint_{};
  HDC dc_;
};

}  // namespace

TWin32Form::TWin32Form(TFormSink& sink) : sink_(sink) {
  RegisterFormClass(WindowProc);
  window_ = ::CreateWindowExW(0, kClassName, L"", StyleFor(false), CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) throw std::runtime_error("Cannot create the window");
  // Owns the handle, while window_ is a plain copy for the calls. The window is destroyed with the
  // members, after the destructor's body has cut the link to the form.
  owned_.reset(window_);
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Forms().insert(this);
}

// Messages that destroying the window sends find no form any more.
TWin32Form::~TWin32Form() {
  Forms().erase(this);
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

void TWin32Form::SetBorderless(bool borderless) {
  borderless_ = borderless;
  ApplyStyle();
}

void TWin32Form::SetFixedClientSize(TSize size) {
  // Remembered because a change of style alters the frame, and ApplyStyle then has to work out the
  // outer size again.
  clientSize_ = size;
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
  // The adjustment pushes the edges outwards from the client area. With a border of 3 and a
  // caption of 25, a client of 400 by 300 becomes -3, -25, 403, 303, hence an outer size of 406 by
  // 328.
  RECT frame{0, 0, size.Width, size.Height};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The region is measured from the frame's corner, so a new frame needs a new region.
  ApplyShape();
}

void TWin32Form::SetShape(const TRegion& shape) {
  shape_ = shape;
  ApplyShape();
}

void TWin32Form::SetIcon(const TIcon& icon) {
  TIconHandle big = MakeIcon(icon, ::GetSystemMetrics(SM_CXICON));
  TIconHandle small = MakeIcon(icon, ::GetSystemMetrics(SM_CXSMICON));
  ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
  ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  // The old icons go once the window no longer shows them.
  bigIcon_ = std::move(big);
  smallIcon_ = std::move(small);
}

TPoint TWin32Form::Position() const {
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  // The frame's corner in screen coordinates, not the client area's; MoveTo takes the same point,
  // so a saved position can be given back to it.
  return {static_cast<int>(frame.left), static_cast<int>(frame.top)};
}

void TWin32Form::MoveTo(TPoint position) {
  ::SetWindowPos(window_, nullptr, position.X, position.Y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<TRect> TWin32Form::WorkArea() const {
  // The nearest monitor is taken when the window lies on none, so a form that is off the screen
  // still gets a work area.
  const HMONITOR monitor = ::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return FromRECT(info.rcWork);
}

// The system may refuse the foreground to a program the user is not using;
// the window then flashes on the taskbar instead.
void TWin32Form::BringToFront() {
  ::BringWindowToTop(window_);
  ::SetForegroundWindow(window_);
  ::SetActiveWindow(window_);
}

TRect TWin32Form::ClientRect() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  return FromRECT(client);
}

void TWin32Form::ApplyStyle() {
  const auto old = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
  // These bits are the window's present state, not its look. Writing the style without them would
  // make a visible or minimised window lose that state.
  const DWORD kept = old & (WS_VISIBLE | WS_MINIMIZE | WS_DISABLED);
  ::SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(StyleFor(borderless_) | kept));
  ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!clientSize_.Empty()) SetFixedClientSize(clientSize_);
}

// The shape is in client coordinates, the window's region in the frame's.
void TWin32Form::ApplyShape() {
  // No region at all gives the window back its full outline.
  if (shape_.Empty()) {
    ::SetWindowRgn(window_, nullptr, TRUE);
    return;
  }
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  POINT client{0, 0};
  ::ClientToScreen(window_, &client);
  // For a window at 100,100 whose client area starts at 103,125 this is 3,25, the distance each
  // rectangle of the shape is moved.
  const TPoint offset{static_cast<int>(client.x - frame.left),
                      static_cast<int>(client.y - frame.top)};
  TRegionHandle region = MakeRegion(shape_, offset);
  // The system owns the region once it is the window's.
  if (region != nullptr && ::SetWindowRgn(window_, region.get(), TRUE) != 0) region.release();
}

// A new control goes on top of those already there.
void TWin32Form::AddControl(TWin32Control& control) { controls_.push_back(&control); }

void TWin32Form::RemoveControl(TWin32Control& control) {
  std::erase(controls_, &control);
  // Called as the control is being destroyed, so it is dropped without a leave notice, unlike in
  // ControlHidden.
  if (hovered_ == &control) hovered_ = nullptr;
  if (grab_ == &control) EndGrab();
  InvalidateArea(control.Bounds());
}

void TWin32Form::ControlHidden(TWin32Control& control) {
  // The grab goes first, so that the hidden control no longer holds the pointer when its leave
  // notice is sent.
  if (grab_ == &control) EndGrab();
  if (hovered_ == &control) SetHovered(nullptr);
}

void TWin32Form::InvalidateArea(const TRect& area) {
  if (area.Empty()) return;
  const RECT rect = ToRECT(area);
  ::InvalidateRect(window_, &rect, FALSE);
}

void TWin32Form::PaintNow(const TRect& area) {
  // UpdateWindow sends WM_PAINT straight to the window procedure, so the painting is done on
  // return; DrawNow relies on that for its pending picture.
  InvalidateArea(area);
  ::UpdateWindow(window_);
}

bool TWin32Form::CoveredAbove(const TWin32Control& control, const TRect& area) const {
  // Only controls after this one in the list lie above it. One that is not in the list gives an
  // empty range, and so false.
  const auto at = std::find(controls_.begin(), controls_.end(), &control);
  return std::any_of(at == controls_.end() ? at : at + 1, controls_.end(),
                     [&area](const TWin32Control* above) {
                       return above->Visible() && above->Bounds().Intersects(area);
                     });
}

// Messages of the window's creation find no form yet, and go their default way.
LRESULT CALLBACK TWin32Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TWin32Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  LRESULT result = 0;
  bool handled = false;
  if (form != nullptr) Guarded([&] { handled = form->OnMessage(message, wParam, lParam, result); });
  return handled ? result : ::DefWindowProcW(window, message, wParam, lParam);
}

bool TWin32Form::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Tried before the switch, as an empty result means that this is no pointer message.
  if (const auto input = PointerFromMessage(message, wParam, lParam)) {
    Pointer(*input);
    // X button messages want TRUE.
    result = message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK;
    return true;
  }
  switch (message) {
    case WM_PAINT:
      Paint();
      return true;
    case WM_ERASEBKGND:
      result = 1;  // the paint covers everything
      return true;
    case WM_SETCURSOR:
      // Over the frame the default handling picks the cursor, such as the arrow on the caption.
      if (LOWORD(lParam) != HTCLIENT) return false;
      result = SetPointerCursor();
      return true;
    case WM_MOUSELEAVE:
      // A tracking request is used up by this message, so the flag is cleared for the next pointer
      // message to ask again. While a grab lasts, hover stays as it is.
      trackingLeave_ = false;
      if (!grab_) SetHovered(nullptr);
      return true;
    case WM_CAPTURECHANGED:
      // Another window took the capture, or it was released, so no final release may arrive here
      // to end the grab.
      if (reinterpret_cast<HWND>(lParam) != window_) grab_.reset();
      return true;
    case WM_SHOWWINDOW:
      if (wParam != FALSE) {
        if (TApplication* application = Application())
          ::SetWindowTextW(window_, ToWide(application->Title()).c_str());
        sink_.Showing();
      }
      return false;
    case WM_SIZE:
      // The message still goes its default way, whether or not anyone listens.
      if (wParam == SIZE_MINIMIZED && OnMinimized) OnMinimized();
      return false;
    case WM_CLOSE:
      // Reported as handled, since the default handling would destroy the window.
      Closed();
      return true;
    case WM_ENDSESSION:
      // wParam is FALSE when the session goes on after all. Otherwise the sink is told now, as the
      // process may be ended once this returns.
      if (wParam != FALSE) sink_.Closing();
      return true;
    default:
      return false;
  }
}

// Hidden rather than destroyed, as a closed form can be shown again; the
// program ends once no form is left on the screen.
void TWin32Form::Closed() {
  sink_.Closing();
  ::ShowWindow(window_, SW_HIDE);
  // This form is in the set too, so the count is right only after the hiding above.
  const bool anyShown = std::any_of(Forms().begin(), Forms().end(),
                                    [](const TWin32Form* form) { return form->Visible(); });
  if (!anyShown) LastWindowClosed();
}

void TWin32Form::Paint() {
  // Opened before the test for an empty area: BeginPaint marks the window as painted, and without
  // it the system would keep sending WM_PAINT.
  const TPaintScope paint(window_);
  const TRect client = ClientRect();
  const TRect area = paint.Area() & client;
  if (area.Empty()) return;
  // The buffer is kept from one paint to the next and made anew when the client size changes. An
  // empty client area has already returned above.
  if (buffer_ == nullptr || buffer_->Size() != client.Size()) {
    buffer_ = std::make_unique<TDib>(client.Size());
  }
  {
    TDibPaintTarget target(*buffer_, {0, 0}, area);
    // The form's own background goes down first, and the controls follow from the bottom of the
    // stack to the top.
    sink_.PaintRequested(target);
  }
  // A copy: painting must not change the list, but a handler may try.
  const std::vector<TWin32Control*> controls = controls_;
  for (TWin32Control* control : controls) {
    const TRect clip = control->Bounds() & area;
    if (control->Visible() && !clip.Empty()) control->PaintOn(*buffer_, clip);
  }
  ::GdiFlush();
  ::BitBlt(paint.Dc(), area.Left, area.Top, area.Width(), area.Height(), buffer_->Dc(), area.Left,
           area.Top, SRCCOPY);
}

void TWin32Form::Pointer(const TPointerInput& input) {
  if (!trackingLeave_) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
    trackingLeave_ = ::TrackMouseEvent(&track) != FALSE;
  }
  const TPoint at{static_cast<int>(input.X), static_cast<int>(input.Y)};
  // grab_ has three states: empty for no grab, holding a control, or holding null when the press
  // fell on the form itself. Hence the test of the optional before the pointer in it.
  TWin32Control* receiver = grab_ ? *grab_ : Hit(at);
  if (!grab_) SetHovered(receiver);
  const bool press =
      input.Action == TPointerAction::kPress || input.Action == TPointerAction::kDoubleClick;
  // The first press decides the receiver until all buttons are up. With left held on one control,
  // a right press over another still goes to the first.
  if (press && !grab_) {
    grab_ = receiver;
    ::SetCapture(window_);
  }
  const bool lastRelease = input.Action == TPointerAction::kRelease && !input.AnyButtonHeld;
  // Ended before delivery, so that the release handler runs with the capture already free.
  if (lastRelease) EndGrab();
  Deliver(receiver, input);
  // Looked up afresh, as the handler may have moved or hidden controls and the release may have
  // come over another one. A handler that led to a new grab keeps its hover.
  if (lastRelease && !grab_) SetHovered(Hit(at));
}

void TWin32Form::EndGrab() {
  if (!grab_) return;
  // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED before it returns. The capture
  // is released only if it is this window's.
  grab_.reset();
  if (::GetCapture() == window_) ::ReleaseCapture();
}

void TWin32Form::Deliver(TWin32Control* receiver, TPointerInput input) {
  if (receiver == nullptr) {
    sink_.PointerInput(input);
    return;
  }
  // Into the receiver's own coordinates: for a control at 20,30 the form point 25,28 becomes 5,-2.
  // During a grab such points outside the control are normal.
  input.X -= receiver->Bounds().Left;
  input.Y -= receiver->Bounds().Top;
  receiver->Sink().PointerInput(input);
}

TWin32Control* TWin32Form::Hit(TPoint at) const {
  // Searched from the end of the list, so the topmost visible control wins where several overlap.
  const auto found = std::find_if(
      controls_.rbegin(), controls_.rend(),
      [at](const TWin32Control* c) { return c->Visible() && c->Bounds().Contains(at); });
  return found != controls_.rend() ? *found : nullptr;
}

// Entry and exit are reported only while no button is held.
void TWin32Form::SetHovered(TWin32Control* control) {
  if (control == hovered_) return;
  // Changed before the handlers run, so that a call back into the form sees the new state and does
  // not send the same leave twice.
  TWin32Control* left = std::exchange(hovered_, control);
  TPointerInput input;
  if (left != nullptr) {
    input.Action = TPointerAction::kLeave;
    left->Sink().PointerInput(input);
  }
  // The leave handler may have changed what is hovered.
  if (hovered_ == control && control != nullptr) {
    input.Action = TPointerAction::kEnter;
    control->Sink().PointerInput(input);
  }
}

bool TWin32Form::SetPointerCursor() {
  POINT pointer{};
  ::GetCursorPos(&pointer);
  ::ScreenToClient(window_, &pointer);
  const TWin32Control* over =
      grab_ ? *grab_ : Hit({static_cast<int>(pointer.x), static_cast<int>(pointer.y)});
  // The control's cursor wins unless it is the default, then the form's; if that is the default
  // too, SystemCursor gives the arrow.
  const TCursor cursor =
      over != nullptr && over->Cursor() != TCursor::crDefault ? over->Cursor() : cursor_;
  ::SetCursor(SystemCursor(cursor));
  // TRUE as the message's result stops further processing, which could set another cursor.
  return true;
}

// Every form of this layer is one of these.
TWin32Form& Win32Form(TForm& form) { return static_cast<TWin32Form&>(form.Peer()); }

}  // namespace tarn::win32
