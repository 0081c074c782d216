#pragma once

// Owning handles for the Windows objects the window layer makes.

#include <memory>
#include <type_traits>

#include "platform/gui/win32/Win32.h"

namespace tarn::win32 {

struct TGdiObjectDelete {
  void operator()(void* object) const { ::DeleteObject(static_cast<HGDIOBJ>(object)); }
};
struct TWindowDestroy {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};
struct TMemoryDcDelete {
  void operator()(HDC dc) const { ::DeleteDC(dc); }
};
struct TIconDestroy {
  void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
struct TComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};

using TWindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, TWindowDestroy>;
using TMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, TMemoryDcDelete>;
using TBitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, TGdiObjectDelete>;
using TRegionHandle = std::unique_ptr<std::remove_pointer_t<HRGN>, TGdiObjectDelete>;
using TFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, TGdiObjectDelete>;
using TBrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, TGdiObjectDelete>;
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDestroy>;
template <class T>
using TCom = std::unique_ptr<T, TComRelease>;

// A window's device context, released with it.
class TWindowDc {
 public:
  explicit TWindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~TWindowDc() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }
  TWindowDc(const TWindowDc&) = delete;
  TWindowDc& operator=(const TWindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context until the end of the scope.
class TSelection {
 public:
  TSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~TSelection() { ::SelectObject(dc_, previous_); }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The device context's state, restored at the end of the scope.
class TSavedDc {
 public:
  explicit TSavedDc(HDC dc) : dc_(dc), saved_(::SaveDC(dc)) {}
  ~TSavedDc() { ::RestoreDC(dc_, saved_); }
  TSavedDc(const TSavedDc&) = delete;
  TSavedDc& operator=(const TSavedDc&) = delete;

 private:
  HDC dc_;
  int saved_;
};

// COM on this thread for the scope, where it was not already there.
class TComScope {
 public:
  TComScope()
      : initialized_(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~TComScope() {
    if (initialized_) ::CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

 private:
  bool initialized_;
};

}  // namespace tarn::win32
