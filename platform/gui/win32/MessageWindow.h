#pragma once

// A hidden message-only window of the window thread, for what concerns no
// visible window: timers and the application's own requests. Messages to a
// window reach it from any message loop, modal ones included, where thread
// messages would be lost.

#include <functional>

#include "platform/gui/win32/Win32.h"

namespace tarn::win32 {

// The first message to the window makes it.
HWND MessageWindow();

// handler runs, guarded, for each message number message that reaches the
// window; one handler per number.
void SetMessageHandler(UINT message, std::function<void(WPARAM, LPARAM)> handler);

// The application's request to end its event loop.
constexpr UINT kQuitRequest = WM_APP + 1;
// The progress channel's wake-up of the window thread, and its posted work.
constexpr UINT kHandoverWake = WM_APP + 2;
constexpr UINT kHandoverPost = WM_APP + 3;

}  // namespace tarn::win32
