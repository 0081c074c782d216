/*
 * Decides whether a name can go into the patch list, answering with the reason it cannot, or with
 * an empty string when no rule is broken. NameProblem judges a single path component,
 * EntryPathProblem a whole path, and SelfNameProblem a top-level name that the update script must
 * also be able to carry. Printable makes control characters visible in text.
 */
#include "tools/publisher/NameRules.h"

#include <algorithm>
#include <cstdio>

#include "platform/os/UpdateScript.h"
#include "tools/publisher/ReservedNames.h"
#include "update/list/EntryPath.h"

namespace tarn::publish {
namespace {

bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would count as below 32, refusing
  // every UTF-8 name with such bytes.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

}  // namespace

std::string NameProblem(std::string_view name, bool topLevel) {
  if (name.find('|') != name.npos) return "holds \"|\", which separates the fields of the list";
  if (name.find('\\') != name.npos) return "holds \"\\\", which the launcher reads as a folder";
  if (name.find(':') != name.npos) return "holds \":\", which the launcher refuses as a drive";
  if (std::ranges::any_of(name, IsControl)) return "holds a control character";
  if (NamesWindowsDevice(name)) return "the name of a device on Windows, where launchers refuse it";
  // A nested name may start with a space or equal one of the list's names.
  if (!topLevel) return {};
  // The launcher trims every list line, so the space would be lost.
  if (name.starts_with(' ')) return "starts with a space, which the launcher trims away";
  if (name == kListName || name == kCompressedListName || name == kSignatureName) {
    return "the patch list has this name";
  }
  if (name.starts_with(kReservedPrefix)) return "the name is kept for the publisher's own files";
  return {};
}

std::string EntryPathProblem(std::string_view entryPath) {
  return IsSafeEntryPath(entryPath) ? std::string() : "the launcher refuses this path";
}

std::string SelfNameProblem(std::string_view name) {
  if (IsSafeScriptName(name)) return NameProblem(name, true);
  // The name is already refused here; these lines only pick the reason.
  if (name.empty()) return "the name is empty";
  if (name.find_first_of("/\\:") != name.npos) return "it must be a bare file name";
  return "holds a character the update script cannot carry (& | < > ^ % \" ( ) or a control "
         "character)";
}

std::string Printable(std::string_view name) {
  std::string text;
  for (const char c : name) {
    if (IsControl(c)) {
      // Four characters and the terminator fit: a tab becomes \x09.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace tarn::publish
