#pragma once

// Our stand-in for the command interpreter that runs Update.bat. It knows
// exactly the lines that script uses and carries each out itself, never
// through a shell; any other line is refused and has no effect:
//   @echo off
//   taskkill /IM name /F
//   ping 127.0.0.1 -n N > nul
//   del "path"
//   rename from to
//   start name
// Keywords and switches are matched ignoring case; names and paths are taken
// literally, relative to the current directory. POSIX systems only: on
// Windows the system's own interpreter runs the script, and no program is
// ever a command-interpreter invocation.

#include <filesystem>
#include <string_view>

#include "platform/os/ScriptLine.h"

namespace tarn {

// argv[0] of a process started to interpret a script.
inline constexpr std::string_view kCommandInterpreterName = "tarn-cmd";
// Set in the environment of every program a script starts, so that a
// launcher knows it was restarted by its own update.
inline constexpr const char* kRestartedByUpdateVariable = "TARN_RESTARTED_BY_UPDATE";

enum class TLineOutcome { Done, Failed, Refused };

TLineOutcome RunScriptLine(std::string_view line);

// Runs every line in order, whatever became of the one before (lines end in
// CR LF or LF; blank lines are skipped). True when every line was done.
bool RunScript(const std::filesystem::path& script);

// Every program's main() asks this first and, when it holds, returns
// CommandInterpreterMain() at once.
bool IsCommandInterpreterInvocation(int argc, char** argv);
int CommandInterpreterMain(int argc, char** argv);

}  // namespace tarn
