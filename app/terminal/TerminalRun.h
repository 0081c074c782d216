#pragma once

namespace tarn {

// How a terminal run ends, for scripts.
enum class TExitCode : int {
  kDone = 0,    // up to date, or updated
  kFailed = 1,  // the run failed; the reason is on standard error and in the result line
  kUsage = 2,   // a wrong command line or no usable configuration; nothing was run
};

struct TTerminalRequest {
  bool Forced = false;                 // --check
  bool StartedByUpdateScript = false;  // this process replaced a launcher that ran this request
};

// tarn-updater --no-window: one update run of the game folder (the current
// directory), the window's run without the window. Progress goes to standard
// error (a bar on a terminal, plain lines otherwise) and the run's result
// line to standard output, last. Needs no display.
TExitCode RunTerminal(const TTerminalRequest& request);

}  // namespace tarn
