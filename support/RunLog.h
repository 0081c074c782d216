#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarn {

// The launcher's log for players and support: one timestamped line per event,
// appended to launcher.log in the state folder and rotated to launcher.log.1
// past 1 MiB. Writing never raises: a log that cannot be written never stops
// a run. Safe to call from any thread.
void LogLine(std::string_view text);

// $XDG_STATE_HOME/TarnUpdater, else ~/.local/state/TarnUpdater; on Windows
// %LOCALAPPDATA%\TarnUpdater.
std::filesystem::path StateFolder();
std::filesystem::path LogFilePath();

// A patch address fit for the log: any user:password part removed.
std::string WithoutCredentials(std::string_view url);

}  // namespace tarn
