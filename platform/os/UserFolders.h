#pragma once

#include <filesystem>

namespace tarn {

// Where this user's settings live: $XDG_CONFIG_HOME, else ~/.config; on
// Windows %APPDATA% (the roaming application data).
std::filesystem::path UserConfigurationFolder();

// Where a program keeps what it must remember on this machine (state, logs):
// $XDG_STATE_HOME, else ~/.local/state; on Windows %LOCALAPPDATA%.
std::filesystem::path UserStateFolder();

}  // namespace tarn
