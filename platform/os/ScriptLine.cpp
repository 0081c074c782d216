/*
 * Turns one script line into a verb with its operands, or into nothing if the line departs from
 * the accepted form. ParseScriptLine picks a parser from the command table by the first word and
 * hands it the rest of the line. The parsers strip fixed prefixes and suffixes and check what
 * remains with IsBareName or their own tests. Results are views, so the line's text must outlive
 * them.
 */
#include "platform/os/ScriptLine.h"

#include <charconv>
#include <system_error>

namespace tarn {
namespace {

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Shortens text only on a match and leaves it untouched otherwise.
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

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// control characters.
bool IsControlCharacter(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

using TParsed = std::optional<TScriptLine>;

TScriptLine Reading(TScriptVerb verb, std::string_view name = {}, std::uint32_t count = 0) {
  TScriptLine parsed;
  parsed.Verb = verb;
  parsed.Name = name;
  parsed.Count = count;
  return parsed;
}

TParsed EchoOff(std::string_view args) {
  if (!EqualsIgnoringCase(args, "off")) return std::nullopt;
  return Reading(TScriptVerb::EchoOff);
}

// "/IM My App.exe /F" leaves "My App.exe". One space cannot serve both ends: "/IM /F" becomes
// "/F", too short for the suffix, and is refused.
TParsed TaskKill(std::string_view args) {
  if (!ConsumePrefix(args, "/IM ") || !ConsumeSuffix(args, " /F") || !IsBareName(args)) {
    return std::nullopt;
  }
  return Reading(TScriptVerb::TaskKill, args);
}

TParsed Ping(std::string_view args) {
  if (!ConsumePrefix(args, "127.0.0.1 -n ") || !ConsumeSuffix(args, " > nul")) return std::nullopt;
  std::uint32_t count = 0;
  const auto [end, error] = std::from_chars(args.data(), args.data() + args.size(), count);
  // Requiring the whole text to be consumed refuses "3x"; a number too large for 32 bits comes
  // back as an error.
  if (error != std::errc() || end != args.data() + args.size() || count == 0) return std::nullopt;
  return Reading(TScriptVerb::Ping, {}, count);
}

TParsed Delete(std::string_view args) {
  // A lone quote mark is refused, because the prefix takes it and nothing is left for the suffix.
  // Folder separators are allowed here, unlike in the bare names of the other verbs.
  if (!ConsumePrefix(args, "\"") || !ConsumeSuffix(args, "\"") || args.empty() ||
      args.find('"') != args.npos) {
    return std::nullopt;
  }
  for (char c : args) {
    if (IsControlCharacter(c)) return std::nullopt;
  }
  return Reading(TScriptVerb::Delete, args);
}

TParsed Rename(std::string_view args) {
  auto parsed = Reading(TScriptVerb::Rename);
  // "old app.exe app.exe" gives two candidates: "old" with "app.exe app.exe", and "old app.exe"
  // with "app.exe".
  for (auto space = args.find(' '); space != args.npos; space = args.find(' ', space + 1)) {
    const auto from = args.substr(0, space);
    const auto to = args.substr(space + 1);
    if (IsBareName(from) && IsBareName(to)) parsed.Renames.emplace_back(from, to);
  }
  if (parsed.Renames.empty()) return std::nullopt;
  return parsed;
}

TParsed Start(std::string_view name) {
  if (!IsBareName(name)) return std::nullopt;
  return Reading(TScriptVerb::Start, name);
}

struct TCommand {
  std::string_view Keyword;
  TParsed (*Parse)(std::string_view args);
};

constexpr TCommand kCommands[] = {
    {"@echo", EchoOff}, {"taskkill", TaskKill}, {"ping", Ping},
    {"del", Delete},    {"rename", Rename},     {"start", Start},
};

}  // namespace

std::optional<TScriptLine> ParseScriptLine(std::string_view line) {
  const auto space = line.find(' ');
  // A keyword without a following space is refused, so each parser receives arguments, though they
  // may be empty.
  if (space == line.npos) return std::nullopt;
  for (const auto& command : kCommands) {
    if (EqualsIgnoringCase(line.substr(0, space), command.Keyword)) {
      return command.Parse(line.substr(space + 1));
    }
  }
  return std::nullopt;
}

// Empty text passes; IsBareName adds the test for that.
bool IsPlainArgument(std::string_view text) {
  for (char c : text) {
    if (IsControlCharacter(c) || std::string_view("&|<>^%\"()").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool IsBareName(std::string_view name) {
  return !name.empty() && IsPlainArgument(name) && name.find_first_of("/\\") == name.npos;
}

}  // namespace tarn
