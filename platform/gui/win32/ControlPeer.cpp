#include "platform/gui/ControlPeer.h"

#include "platform/gui/win32/Win32Control.h"
#include "platform/gui/win32/Win32Form.h"

namespace tarn {

bool AltKeyDown() { return ::GetKeyState(VK_MENU) < 0; }

// The form paints whatever lies beneath every control first, so both kinds
// of background come out right without a window of their own.
std::unique_ptr<TControlPeer> MakeControlPeer(TControlSink& sink, TForm* parent,
                                              TControlBackground) {
  win32::TWin32Form* form = parent != nullptr ? &win32::Win32Form(*parent) : nullptr;
  return std::make_unique<win32::TWin32Control>(sink, form);
}

}  // namespace tarn
