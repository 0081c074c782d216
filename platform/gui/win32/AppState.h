#pragma once

namespace tarn::win32 {

// The last form on the screen closed: the event loop ends, as it does with
// the other toolkit.
void LastWindowClosed();

}  // namespace tarn::win32
