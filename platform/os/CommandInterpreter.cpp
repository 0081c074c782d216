/*
 * Carries out a small command script line by line. The script is read whole and cut into lines,
 * and the word before a line's first space picks a handler from a table. Each handler strips the
 * fixed parts of its arguments, checks what is left and only then acts, so a refused line changes
 * nothing. Outcomes travel back up: Refused for a line that does not fit, Failed for one that fits
 * but could not be done, and together they decide the exit code.
 */
#include "platform/os/CommandInterpreter.h"

#include <algorithm>
#include <charconv>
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

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/ProcessKill.h"
#include "platform/os/ProgramStart.h"

namespace tarn {
namespace {

// Folds only ASCII A to Z, so the result does not depend on the locale and other bytes must match
// exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Shortens text only on a match; otherwise the caller's view stays as it was.
bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
  if (text.size() < prefix.size() || !EqualsIgnoringCase(text.substr(0, prefix.size()), prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

bool ConsumeSuffix(std::string_view& text, std::string_view suffix) {
  if (text.size() < suffix.size() ||
      !EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix)) {
    return false;
  }
  text.remove_suffix(suffix.size());
  return true;
}

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be negative
// and pass for control characters.
bool IsControlCharacter(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A file name in the working directory, nothing that reaches elsewhere.
bool IsBareName(std::string_view name) {
  return !name.empty() && IsPlainArgument(name) && name.find_first_of("/\\") == name.npos;
}

// symlink_status does not follow links, so a dangling link counts as existing too.
bool Exists(std::string_view name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(ToNativePath(name), ec));
}

TLineOutcome EchoOff(std::string_view args) {
  return EqualsIgnoringCase(args, "off") ? TLineOutcome::Done : TLineOutcome::Refused;
}

TLineOutcome TaskKill(std::string_view args) {
  if (!ConsumePrefix(args, "/IM ") || !ConsumeSuffix(args, " /F") || !IsBareName(args)) {
    return TLineOutcome::Refused;
  }
  // Only the program in the script's own folder: a launcher of the same name
  // serving another game elsewhere is not this script's business.
  return KillProcessesRunning(std::filesystem::current_path() / ToNativePath(args)) > 0
             ? TLineOutcome::Done
             : TLineOutcome::Failed;
}

// The first echo goes out at once, so "-n 3" pauses for 2 seconds. A count of 0 is refused, since
// count - 1 would wrap round to a huge pause.
TLineOutcome Ping(std::string_view args) {
  if (!ConsumePrefix(args, "127.0.0.1 -n ") || !ConsumeSuffix(args, " > nul")) {
    return TLineOutcome::Refused;
  }
  std::uint32_t count = 0;
  const auto [end, error] = std::from_chars(args.data(), args.data() + args.size(), count);
  // The end check refuses trailing text: "3x" parses as 3 but stops before the x.
  if (error != std::errc() || end != args.data() + args.size() || count == 0) {
    return TLineOutcome::Refused;
  }
  // The echo requests go out a second apart: only the pause matters here.
  std::this_thread::sleep_for(std::chrono::seconds(count - 1));
  return TLineOutcome::Done;
}

// Unlike the other handlers, this one accepts a path with slashes. The opening quote is removed
// before the closing one is sought, so a lone quote cannot serve as both.
TLineOutcome Delete(std::string_view args) {
  if (!ConsumePrefix(args, "\"") || !ConsumeSuffix(args, "\"") || args.empty() ||
      args.find('"') != args.npos) {
    return TLineOutcome::Refused;
  }
  for (char c : args) {
    if (IsControlCharacter(c)) return TLineOutcome::Refused;
  }
  return DeleteFile(args) ? TLineOutcome::Done : TLineOutcome::Failed;
}

TLineOutcome Rename(std::string_view args) {
  // Names may hold spaces, so the split is where the first part names an
  // existing file; a line that allows more than one such reading is refused.
  bool shapeFits = false;
  std::optional<std::pair<std::string_view, std::string_view>> names;
  // Tries each space as the split: "a b c" reads as "a" to "b c", then as "a b" to "c".
  for (auto space = args.find(' '); space != args.npos; space = args.find(' ', space + 1)) {
    const auto from = args.substr(0, space);
    const auto to = args.substr(space + 1);
    if (!IsBareName(from) || !IsBareName(to)) continue;
    shapeFits = true;
    if (!Exists(from)) continue;
    if (names) return TLineOutcome::Refused;
    names.emplace(from, to);
  }
  // No split gave two bare names, so the line itself is wrong; a missing source file is a failure
  // instead.
  if (!shapeFits) return TLineOutcome::Refused;
  // Like the interpreter it stands in for, rename never replaces a file.
  if (!names || Exists(names->second)) return TLineOutcome::Failed;
  std::error_code ec;
  std::filesystem::rename(ToNativePath(names->first), ToNativePath(names->second), ec);
  return ec ? TLineOutcome::Failed : TLineOutcome::Done;
}

// Done means the program was started; how it ends is not awaited here.
TLineOutcome Start(std::string_view name) {
  if (!IsBareName(name)) return TLineOutcome::Refused;
  try {
    StartProgram(std::filesystem::path(".") / ToNativePath(name));
    return TLineOutcome::Done;
  } catch (const EInOutError&) {
    return TLineOutcome::Failed;
  }
}

struct TCommand {
  std::string_view keyword;
  TLineOutcome (*run)(std::string_view args);
};

constexpr TCommand kCommands[] = {
    {"@echo", EchoOff}, {"taskkill", TaskKill}, {"ping", Ping},
    {"del", Delete},    {"rename", Rename},     {"start", Start},
};

std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

void Report(std::size_t lineNumber, std::string_view line, TLineOutcome outcome) {
  std::cerr << kCommandInterpreterName << ": line " << lineNumber
            << (outcome == TLineOutcome::Refused ? " refused: " : " failed: ") << line << '\n';
}

}  // namespace

// True for empty text as well, so callers that need a name must check for that themselves.
bool IsPlainArgument(std::string_view text) {
  for (char c : text) {
    if (IsControlCharacter(c) || std::string_view("&|<>^%\"()").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Splits at the first space only. A keyword without arguments is refused, and further spaces stay
// in the arguments, where the handlers' fixed prefixes will not match them.
TLineOutcome RunScriptLine(std::string_view line) {
  const auto space = line.find(' ');
  if (space == line.npos) return TLineOutcome::Refused;
  for (const auto& command : kCommands) {
    if (EqualsIgnoringCase(line.substr(0, space), command.keyword)) {
      return command.run(line.substr(space + 1));
    }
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
    // Without a final LF, find gives npos and min turns it into the text's size; start then passes
    // the end and the loop stops.
    const auto end = std::min(text.find('\n', start), text.size());
    const auto line = WithoutLineEnd(std::string_view(text).substr(start, end - start));
    start = end + 1;
    // Counted before blank lines are skipped, so reported numbers match the script as an editor
    // shows it.
    ++lineNumber;
    if (line.empty()) continue;
    const auto outcome = RunScriptLine(line);
    if (outcome == TLineOutcome::Done) continue;
    allDone = false;
    Report(lineNumber, line, outcome);
  }
  return allDone;
}

// An exact match, case included: a path that ends in the name does not count.
bool IsCommandInterpreterInvocation(int argc, char** argv) {
  return argc >= 1 && argv[0] != nullptr && argv[0] == kCommandInterpreterName;
}

// Exit codes: 0 when every line was done, 1 when one was not or the script could not be read, 2
// for wrong usage.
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
