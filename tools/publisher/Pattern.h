#pragma once

#include <string>
#include <string_view>

namespace tarn::publish {

// A file pattern as the operator writes it: "*" matches any run of
// characters within one folder level, "**" any run across levels ("**/" also
// none), "?" one character other than "/". Folders may be separated by "/" or
// "\". A pattern without a folder separator matches the file name in any
// folder; one with a separator matches the whole relative path.
class FilePattern {
 public:
  explicit FilePattern(std::string_view pattern);

  // path: relative to the game directory, "/" between levels.
  bool Matches(std::string_view path) const;

 private:
  std::string pattern_;
  bool nameOnly_;
};

}  // namespace tarn::publish
