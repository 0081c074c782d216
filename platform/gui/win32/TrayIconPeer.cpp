/*
 * Keeps one notification icon alive for the main form through a hidden window that receives the
 * icon's mouse messages, the taskbar's restart broadcast and a posted request to hide the form.
 * The notification data lives as long as the icon and holds its current state, so the icon can be
 * added again at any time. Whether the last attempt to add it succeeded decides if changes are
 * sent to the shell and if a minimised form may be hidden.
 */
#include "platform/gui/TrayIconPeer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/gui/Form.h"
#include "platform/gui/Messages.h"
#include "platform/gui/win32/Errors.h"
#include "platform/gui/win32/Icons.h"
#include "platform/gui/win32/Win32Form.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kHideForm = WM_APP + 2;
constexpr wchar_t kClassName[] = L"TarnTrayIcon";

DWORD ToInfoFlags(TBalloonKind kind) {
  switch (kind) {
    case TBalloonKind::Info:
      return NIIF_INFO;
    case TBalloonKind::Warning:
      return NIIF_WARNING;
    case TBalloonKind::Error:
      return NIIF_ERROR;
    case TBalloonKind::None:
      break;
  }
  return NIIF_NONE;
}

// Cut to what the field holds, with its terminating zero.
template <std::size_t N>
void CopyInto(wchar_t (&field)[N], const std::wstring& text) {
  // One place is kept for the zero: a field of 128 takes at most 127 characters, and longer text
  // loses its end.
  const std::size_t length = std::min(text.size(), N - 1);
  text.copy(field, length);
  field[length] = L'\0';
}

// The icon talks to a hidden top-level window of its own: a message-only one
// would not hear that the tray host restarted.
class TWin32TrayIcon : public TTrayIconPeer {
 public:
  TWin32TrayIcon(win32::TWin32Form& form, const TIcon& icon, std::function<void()> activated)
      : form_(form),
        icon_(win32::MakeIcon(icon, ::GetSystemMetrics(SM_CXSMICON))),
        activated_(std::move(activated)),
        taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")) {
    // The window comes first, as the data needs its handle and Add needs the data.
    window_.reset(MakeWindow());
    data_.cbSize = sizeof(data_);
    data_.hWnd = window_.get();
    // The shell knows an icon by its window and this number together, so later changes and the
    // deletion must pass the same pair.
    data_.uID = 1;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = kIconMessage;
    data_.hIcon = icon_.get();
    // A failure here is not fatal: visible_ stays false, and the next taskbar broadcast tries
    // again.
    Add();
    // Posted rather than done at once, because this runs inside the form's own handling of
    // WM_SIZE. Without a visible icon the form stays on the taskbar, where the user can still
    // reach it.
    form_.OnMinimized = [this] {
      if (visible_) ::PostMessageW(window_.get(), kHideForm, 0, 0);
    };
  }
  ~TWin32TrayIcon() override {
    // The callback holds this, and the form outlives the icon's use of it, so it has to go before
    // the icon does.
    form_.OnMinimized = nullptr;
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    // The window still exists here: its handle is a member and is destroyed after this body.
    if (visible_) ::Shell_NotifyIconW(NIM_DELETE, &data_);
  }

  void SetHint(const std::string& hint) override {
    // Stored even while no icon is visible, so that a later Add shows the latest hint.
    CopyInto(data_.szTip, ToWide(hint));
    if (visible_) ::Shell_NotifyIconW(NIM_MODIFY, &data_);
  }

  void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                   int timeoutSeconds) override {
    std::wstring shown = ToWide(text);
    std::replace(shown.begin(), shown.end(), L'\r', L'\n');
    // A copy, so that the balloon's flags and text do not stay in data_ and come up again with the
    // next Add.
    NOTIFYICONDATAW balloon = data_;
    balloon.uFlags = NIF_INFO;
    CopyInto(balloon.szInfoTitle, ToWide(title));
    CopyInto(balloon.szInfo, shown);
    balloon.dwInfoFlags = ToInfoFlags(kind);
    // Seconds to milliseconds, so 10 gives 10000; a negative time counts as zero, which also keeps
    // the unsigned cast from making it huge.
    balloon.uTimeout = static_cast<UINT>(std::max(timeoutSeconds, 0)) * 1000;
    if (visible_) ::Shell_NotifyIconW(NIM_MODIFY, &balloon);
  }

  bool IconVisible() const override { return visible_; }

 private:
  HWND MakeWindow() {
    // Runs once for all icons, and its result is kept: a failed registration is not tried again.
    static const bool registered = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.lpfnWndProc = WindowProc;
      windowClass.hInstance = ::GetModuleHandleW(nullptr);
      windowClass.lpszClassName = kClassName;
      return ::RegisterClassExW(&windowClass) != 0;
    }();
    HWND window = registered ? ::CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                                 nullptr, ::GetModuleHandleW(nullptr), nullptr)
                             : nullptr;
    if (window == nullptr) throw std::runtime_error("Cannot create the tray icon's window");
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window;
  }

  void Add() { visible_ = ::Shell_NotifyIconW(NIM_ADD, &data_) != FALSE; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* icon = reinterpret_cast<TWin32TrayIcon*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    bool handled = false;
    // handled is set only when OnMessage returns, so until then the message counts as not handled.
    if (icon != nullptr) win32::Guarded([&] { handled = icon->OnMessage(message, lParam); });
    return handled ? 0 : ::DefWindowProcW(window, message, wParam, lParam);
  }

  bool OnMessage(UINT message, LPARAM lParam) {
    // The number is assigned at run time, so it cannot be a case label. The new taskbar knows
    // nothing of the old icon, which is why it is added afresh.
    if (message == taskbarCreated_) {
      Add();
      return true;
    }
    if (message == kHideForm) {
      // Still minimised: the user may have restored it meanwhile.
      if (form_.Minimized()) form_.Hide();
      return true;
    }
    if (message != kIconMessage) return false;
    // A double click is one activation for the click and one for the double
    // click; the release that ends it is none.
    const auto event = static_cast<UINT>(lParam);
    // The system sends down, up, double click, up. The first up activates, the double click
    // activates and sets the flag, and the last up only clears it.
    if (event == WM_LBUTTONDBLCLK) {
      releaseEndsDoubleClick_ = true;
      activated_();
    } else if (event == WM_LBUTTONUP && !std::exchange(releaseEndsDoubleClick_, false)) {
      activated_();
    }
    return true;
  }

  win32::TWin32Form& form_;
  win32::TIconHandle icon_;
  std::function<void()> activated_;
  UINT taskbarCreated_;
  win32::TWindowHandle window_;
  NOTIFYICONDATAW data_{};
  bool visible_ = false;
  bool releaseEndsDoubleClick_ = false;
};

}  // namespace

std::unique_ptr<TTrayIconPeer> MakeTrayIconPeer(TForm& mainForm, const TIcon& icon,
                                                std::function<void()> activated) {
  return std::make_unique<TWin32TrayIcon>(win32::Win32Form(mainForm), icon, std::move(activated));
}

}  // namespace tarn
