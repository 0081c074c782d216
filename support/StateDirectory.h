#pragma once

#include <filesystem>

namespace tarn {

// Where the launcher keeps what it must remember between runs on this
// machine: $XDG_STATE_HOME/TarnUpdater, else ~/.local/state/TarnUpdater;
// %LOCALAPPDATA%\TarnUpdater on Windows.
// Not created here.
std::filesystem::path LauncherStateDirectory();

}  // namespace tarn
