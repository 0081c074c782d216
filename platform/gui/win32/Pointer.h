#pragma once

#include <optional>

#include "platform/gui/ControlPeer.h"
#include "platform/gui/Cursor.h"
#include "platform/gui/win32/Win32.h"

namespace tarn::win32 {

// A client-area mouse message as pointer input in the window's client
// coordinates; nothing for another message.
std::optional<TPointerInput> PointerFromMessage(UINT message, WPARAM wParam, LPARAM lParam);

// The system's cursor for ours; the arrow for the parent's.
HCURSOR SystemCursor(TCursor cursor);

}  // namespace tarn::win32
