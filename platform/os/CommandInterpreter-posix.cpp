#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/CommandInterpreter.h"
#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/ProcessKill.h"
#include "platform/os/ProgramStart.h"

namespace tarn {
namespace {

bool Exists(std::string_view name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(ToNativePath(name), ec));
}

TLineOutcome TaskKill(std::string_view name) {
  // Only the program in the script's own folder: a launcher of the same name
  // serving another game elsewhere is not this script's business.
  return KillProcessesRunning(std::filesystem::current_path() / ToNativePath(name)) > 0
             ? TLineOutcome::Done
             : TLineOutcome::Failed;
}

TLineOutcome Ping(std::uint32_t count) {
  // The echo requests go out a second apart: only the pause matters here.
  std::this_thread::sleep_for(std::chrono::seconds(count - 1));
  return TLineOutcome::Done;
}

TLineOutcome Delete(std::string_view path) {
  return DeleteFile(path) ? TLineOutcome::Done : TLineOutcome::Failed;
}

TLineOutcome Rename(const std::vector<std::pair<std::string_view, std::string_view>>& readings) {
  // The reading is the one whose source exists; a line that allows more than
  // one such reading is refused.
  std::optional<std::pair<std::string_view, std::string_view>> names;
  for (const auto& reading : readings) {
    if (!Exists(reading.first)) continue;
    if (names) return TLineOutcome::Refused;
    names = reading;
  }
  // Like the interpreter it stands in for, rename never replaces a file.
  if (!names || Exists(names->second)) return TLineOutcome::Failed;
  std::error_code ec;
  std::filesystem::rename(ToNativePath(names->first), ToNativePath(names->second), ec);
  return ec ? TLineOutcome::Failed : TLineOutcome::Done;
}

TLineOutcome Start(std::string_view name) {
  try {
    StartProgram(std::filesystem::path(".") / ToNativePath(name));
    return TLineOutcome::Done;
  } catch (const EInOutError&) {
    return TLineOutcome::Failed;
  }
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

void Report(std::size_t lineNumber, std::string_view line, TLineOutcome outcome) {
  std::cerr << kCommandInterpreterName << ": line " << lineNumber
            << (outcome == TLineOutcome::Refused ? " refused: " : " failed: ") << line << '\n';
}

}  // namespace

TLineOutcome RunScriptLine(std::string_view line) {
  const auto parsed = ParseScriptLine(line);
  if (!parsed) return TLineOutcome::Refused;
  switch (parsed->Verb) {
    case TScriptVerb::EchoOff:
      return TLineOutcome::Done;
    case TScriptVerb::TaskKill:
      return TaskKill(parsed->Name);
    case TScriptVerb::Ping:
      return Ping(parsed->Count);
    case TScriptVerb::Delete:
      return Delete(parsed->Name);
    case TScriptVerb::Rename:
      return Rename(parsed->Renames);
    case TScriptVerb::Start:
      return Start(parsed->Name);
  }
  return TLineOutcome::Refused;
}

bool RunScript(const std::filesystem::path& script) {
  // Read whole at the start: the script's last line deletes the script.
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::cerr << kCommandInterpreterName << ": cannot read " << script << '\n';
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  bool allDone = true;
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find('\n', start), text.size());
    const auto line = WithoutLineEnd(std::string_view(text).substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty()) continue;
    const auto outcome = RunScriptLine(line);
    if (outcome == TLineOutcome::Done) continue;
    allDone = false;
    Report(lineNumber, line, outcome);
  }
  return allDone;
}

bool IsCommandInterpreterInvocation(int argc, char** argv) {
  return argc >= 1 && argv[0] != nullptr && argv[0] == kCommandInterpreterName;
}

int CommandInterpreterMain(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << kCommandInterpreterName << " SCRIPT\n";
    return 2;
  }
  // Whatever the script starts is a launcher restarted by its own update.
  ::setenv(kRestartedByUpdateVariable, "1", 1);
  return RunScript(argv[1]) ? 0 : 1;
}

}  // namespace tarn
