/*
 * Names this process by its id, so the image name is not needed.
 */
#include <windows.h>

#include <string>

#include "platform/os/ProcessKill.h"

namespace tarn {

std::string EndLauncherCommand(std::string_view /*name*/) {
  return "taskkill /PID " + std::to_string(::GetCurrentProcessId()) + " /F";
}

}  // namespace tarn
