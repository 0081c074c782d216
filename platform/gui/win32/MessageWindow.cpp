/*
 * Runs registered handlers for messages sent to one hidden window. SetMessageHandler fills a table
 * by message number, MessageProc looks each arriving message up there, and MessageWindow makes the
 * window on first use. Handlers may be registered before the window exists.
 */
#include "platform/gui/win32/MessageWindow.h"

#include <map>
#include <stdexcept>

#include "platform/gui/win32/Errors.h"
#include "platform/gui/win32/Handles.h"

namespace tarn::win32 {
namespace {

std::map<UINT, std::function<void(WPARAM, LPARAM)>>& Handlers() {
  static std::map<UINT, std::function<void(WPARAM, LPARAM)>> handlers;
  return handlers;
}

LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = Handlers().find(message);
  // Numbers without a handler, such as those sent during the window's creation, need the system's
  // default answer.
  if (found == Handlers().end()) return ::DefWindowProcW(window, message, wParam, lParam);
  // Zero is returned even when the handler throws, as Guarded reports the error and carries on.
  Guarded([&] { found->second(wParam, lParam); });
  return 0;
}

HWND MakeMessageWindow() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = MessageProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TarnMessageWindow";
  ::RegisterClassExW(&windowClass);
  HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) throw std::runtime_error("Cannot create the message window");
  return window;
}

}  // namespace

HWND MessageWindow() {
  // Windows delivers messages on the thread that made the window, so the first call decides where
  // handlers run. If creation throws, the next call tries again.
  static const TWindowHandle window(MakeMessageWindow());
  return window.get();
}

void SetMessageHandler(UINT message, std::function<void(WPARAM, LPARAM)> handler) {
  // A second handler for the same number replaces the first.
  Handlers()[message] = std::move(handler);
}

}  // namespace tarn::win32
