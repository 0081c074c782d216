#include "support/StateDirectory.h"

#include <cstdlib>

namespace tarn {

std::filesystem::path LauncherStateDirectory() {
  // A relative value is invalid by the base directory rules and is ignored.
  const char* xdg = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  if (xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "") / ".local/state";
  }
  return base / "TarnUpdater";
}

}  // namespace tarn
