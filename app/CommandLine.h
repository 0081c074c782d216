#pragma once

#include <string>
#include <vector>

namespace tarn {

// What the command line asks of the launcher. Without any option of ours it
// opens the window, and its arguments are the toolkit's (e.g. -platform).
struct TCommandLine {
  enum class Mode { Window, Terminal, SelfTest, Version, Help, Invalid };
  Mode Action = Mode::Window;
  bool Forced = false;  // --check: every file is checked
  std::string Problem;  // why the line is Invalid
};

// Reads the arguments after the program's name.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The options, one per line, for --help and after a usage error.
std::string UsageText();

}  // namespace tarn
