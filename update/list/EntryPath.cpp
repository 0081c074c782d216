/*
 * Judges list paths by their text: IsSafeEntryPath walks the path once, refusing forbidden bytes
 * as it meets them and bad components at each separator, with NamesWindowsDevice consulted only
 * where DeviceNamesOpenDevices says so.
 */
#include "update/list/EntryPath.h"

#include <algorithm>
#include <array>

#include "platform/os/Paths.h"

namespace tarn {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  // Only ASCII letters fold, whatever the locale, so UTF-8 bytes compare exactly.
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return std::ranges::equal(a, b, {}, upper, upper);
}

// COM and LPT take a digit, or a superscript one, two or three.
bool IsPortNumber(std::string_view number) {
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  // Each superscript is two bytes in UTF-8.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool NamesWindowsDevice(std::string_view name) {
  // Windows looks at the name before its first dot, without trailing spaces.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                        "NUL", "CONIN$", "CONOUT$"};
  if (std::ranges::any_of(kDevices, [base](auto device) { return SameLetters(base, device); })) {
    return true;
  }
  const std::string_view port = base.substr(0, 3);
  // A bare "COM" is no port, hence the length test; "com1 .log" is cut to "com1" and splits into
  // "com" and "1".
  return base.size() > 3 && (SameLetters(port, "COM") || SameLetters(port, "LPT")) &&
         IsPortNumber(base.substr(3));
}

bool IsSafeEntryPath(std::string_view path) {
  if (path.empty() || path.front() == '\\' || path.front() == '/') return false;
  const bool devicesInEveryFolder = DeviceNamesOpenDevices();
  std::size_t componentStart = 0;
  // Runs one past the last character so that the final component is checked too; "a\" leaves an
  // empty one there and is refused.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const bool end = i == path.size() || path[i] == '\\' || path[i] == '/';
    if (!end) {
      // Unsigned, because UTF-8 bytes above 127 could otherwise be negative and pass for control
      // characters.
      const auto c = static_cast<unsigned char>(path[i]);
      if (c < 32 || c == 127 || c == ':') return false;
      continue;
    }
    const std::string_view component = path.substr(componentStart, i - componentStart);
    if (component.empty() || component == "." || component == "..") return false;
    if (devicesInEveryFolder && NamesWindowsDevice(component)) return false;
    componentStart = i + 1;
  }
  return true;
}

}  // namespace tarn
