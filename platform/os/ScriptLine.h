#pragma once

// The reading of one line of Update.bat, apart from carrying it out, so that
// what a line may ask for is decided without touching any file or process.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

enum class TScriptVerb { EchoOff, TaskKill, Ping, Delete, Rename, Start };

// Views into the line that was read.
struct TScriptLine {
  TScriptVerb Verb = TScriptVerb::EchoOff;
  // taskkill: the image name; del: the path; start: the program name.
  std::string_view Name;
  // ping: the number of echo requests (1 or more).
  std::uint32_t Count = 0;
  // rename: every split of the arguments into two bare names. Names may hold
  // spaces, so which split is meant depends on which source file exists.
  std::vector<std::pair<std::string_view, std::string_view>> Renames;
};

// Nothing when the line is not one of the script's commands in the script's
// exact form; such a line must be refused.
std::optional<TScriptLine> ParseScriptLine(std::string_view line);

// Free of control characters and of every character that the Windows command
// interpreter treats specially: & | < > ^ % " ( )
bool IsPlainArgument(std::string_view text);

// A file name in the working directory, nothing that reaches elsewhere.
bool IsBareName(std::string_view name);

}  // namespace tarn
