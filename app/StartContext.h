#pragma once

#include <string>
#include <vector>

namespace tarn {

// What a launcher learns from its environment about how it was started.
// A launcher restarted by Update.bat gets no arguments (the script's text is
// fixed), so a terminal run leaves its own options in its environment, where
// the script and the launcher it starts inherit them: the restarted build
// carries on as the same terminal run.
struct TStartContext {
  bool StartedByUpdateScript = false;
  // The options of the launcher that Update.bat replaced; only for one that
  // the script started.
  std::vector<std::string> RestartArguments;
};

inline constexpr const char* kRestartArgumentsVariable = "TARN_RESTART_ARGUMENTS";

// Reads and removes what the environment says, so that nothing this process
// starts later (the game, by Play) inherits it. Call before any thread starts.
TStartContext TakeStartContext();

// Leaves arguments for a launcher that Update.bat will start in this one's
// place. Call before any thread starts.
void PassOnToRestart(const std::vector<std::string>& arguments);

}  // namespace tarn
