/*
 * One scan decides: characters are checked as they pass, components at each separator and at the
 * end.
 */
#include "update/list/EntryPath.h"

namespace tarn {

bool IsSafeEntryPath(std::string_view path) {
  if (path.empty() || path.front() == '\\' || path.front() == '/') return false;
  std::size_t componentStart = 0;
  // Runs one past the last character so that the final component is checked: "maps\" ends in an
  // empty one and fails.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const bool end = i == path.size() || path[i] == '\\' || path[i] == '/';
    if (!end) {
      const auto c = static_cast<unsigned char>(path[i]);
      if (c < 32 || c == 127 || c == ':') return false;
      continue;
    }
    const std::string_view component = path.substr(componentStart, i - componentStart);
    if (component.empty() || component == "." || component == "..") return false;
    componentStart = i + 1;
  }
  return true;
}

}  // namespace tarn
