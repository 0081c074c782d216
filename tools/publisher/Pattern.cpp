/*
 * Matches relative paths against wildcard patterns by recursion: a star tries every length it may
 * take and passes the rest of the pattern on. Backslashes become "/" once, in the constructor, so
 * Match knows a single separator.
 */
#include "tools/publisher/Pattern.h"

#include <algorithm>

namespace tarn::publish {
namespace {

bool Match(std::string_view pattern, std::string_view text) {
  while (!pattern.empty()) {
    if (pattern.starts_with("**")) {
      pattern.remove_prefix(2);
      if (pattern.starts_with('/') && Match(pattern.substr(1), text)) return true;
      for (std::size_t skip = 0; skip <= text.size(); ++skip) {
        if (Match(pattern, text.substr(skip))) return true;
      }
      return false;
    }
    if (pattern.front() == '*') {
      pattern.remove_prefix(1);
      for (std::size_t skip = 0;; ++skip) {
        // Tried before the "/" test, so the star may end at a separator but not cross it.
        if (Match(pattern, text.substr(skip))) return true;
        if (skip == text.size() || text[skip] == '/') return false;
      }
    }
    if (text.empty()) return false;
    const bool same =
        pattern.front() == '?' ? text.front() != '/' : pattern.front() == text.front();
    if (!same) return false;
    pattern.remove_prefix(1);
    text.remove_prefix(1);
  }
  return text.empty();
}

}  // namespace

FilePattern::FilePattern(std::string_view pattern) : pattern_(pattern) {
  std::ranges::replace(pattern_, '\\', '/');
  nameOnly_ = pattern_.find('/') == std::string::npos;
}

bool FilePattern::Matches(std::string_view path) const {
  // Without any "/", rfind gives npos and npos + 1 wraps to 0, keeping the whole path.
  if (nameOnly_) path = path.substr(path.rfind('/') + 1);
  return Match(pattern_, path);
}

}  // namespace tarn::publish
