#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarn {

// The launcher's log for players and support: one timestamped line per event,
// appended to launcher.log in the state folder. Writing never raises: a log
// that cannot be written never stops a run. Safe to call from any thread.
//
// Whatever the text holds, it stays one line, and control characters (other
// than tab) appear as "\x1b": names from a list or texts from a server cannot
// forge a line or reach a reader's terminal as an escape. A line is cut at
// kMaxLogLineBytes, and one run writes at most kMaxRunLogLines of them.
void LogLine(std::string_view text);

// Marks the start of a run: the log is rotated to launcher.log.1 here when it
// is past 1 MiB (never in the middle of a run), and the run's count of lines
// starts again.
void StartRunLog();

// The run's last line, always written: after it, when the run had more lines
// than it may write, one line says how many were left out.
void EndRunLog(std::string_view resultLine);

inline constexpr std::size_t kMaxRunLogLines = 10000;
inline constexpr std::size_t kMaxLogLineBytes = 2048;

// text with every control character but tab written as \xHH (C1 controls in
// their UTF-8 form too), so that it prints as one harmless line.
std::string EscapeControls(std::string_view text);

// $XDG_STATE_HOME/TarnUpdater, else ~/.local/state/TarnUpdater; on Windows
// %LOCALAPPDATA%\TarnUpdater.
std::filesystem::path StateFolder();
std::filesystem::path LogFilePath();

// A patch address fit for the log: any user:password part removed.
std::string WithoutCredentials(std::string_view url);

}  // namespace tarn
