#include "platform/gui/Shell.h"

#include <algorithm>

#include "platform/gui/win32/Handles.h"
#include "platform/os/Text-win32.h"

namespace tarn {

// A link button is for web pages: a file or program address is never opened,
// nor one that a strict reading of addresses would refuse.
void ShellOpen(std::string_view address) {
  if (!IsWebAddress(address)) return;
  const bool plain = std::none_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\';
  });
  if (!plain || address.find("://") == std::string_view::npos) return;
  // Some of the shell's handlers want COM on the calling thread.
  const win32::TComScope com;
  ::ShellExecuteW(nullptr, L"open", ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace tarn
