#include <windows.h>

#include "platform/os/FrontRequest.h"
#include "platform/os/FrontRequestWindow-win32.h"

namespace tarn {

namespace win32 {

UINT FrontRequestMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"TarnUpdater.ComeToFront");
  return message;
}

std::wstring FrontRequestTitle(const std::filesystem::path& path) {
  return L"TarnUpdater " + path.wstring();
}

}  // namespace win32

// Listening is the window's (ComeToFront-win32.cpp); this only names the
// place, which the folder's lock keeps to one launcher.
TFrontRequests::TFrontRequests(const std::filesystem::path& path) : path_(path) {}

TFrontRequests::~TFrontRequests() = default;

// Requests never queue here: each is a window message of its own.
int TFrontRequests::Take() { return 0; }

bool AskToComeToFront(const std::filesystem::path& path) {
  // The running launcher holds the folder a moment before its window
  // listens: give it that moment, as a socket's backlog would.
  const std::wstring title = win32::FrontRequestTitle(path);
  HWND listener = nullptr;
  for (int attempt = 0; attempt < 20 && listener == nullptr; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    listener = ::FindWindowExW(HWND_MESSAGE, nullptr, nullptr, title.c_str());
  }
  if (listener == nullptr) return false;
  // Only the foreground process may hand the foreground on.
  DWORD process = 0;
  ::GetWindowThreadProcessId(listener, &process);
  ::AllowSetForegroundWindow(process);
  return ::PostMessageW(listener, win32::FrontRequestMessage(), 0, 0) != 0;
}

}  // namespace tarn
