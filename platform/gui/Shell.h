#pragma once

#include <string_view>

namespace tarn {

// The shell's open operation for a web address: the desktop's browser opens
// it. Only http and https addresses are opened; anything else, the empty
// address included, does nothing.
void ShellOpen(std::string_view address);

// True when address names the http or https scheme (in any letter case).
bool IsWebAddress(std::string_view address);

}  // namespace tarn
