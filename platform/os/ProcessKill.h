#pragma once

#include <string_view>

namespace tarn {

// Sends SIGKILL to every process of this user whose executable's file name is
// imageName, except the calling process. Returns how many were signalled.
int KillProcessesNamed(std::string_view imageName);

}  // namespace tarn
