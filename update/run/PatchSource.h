#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarn {

// Where a run's files come from and go to.
struct PatchSource {
  std::string GameDir;               // ends in "\"
  std::vector<std::string> Mirrors;  // the patch server's addresses, each ending in "/"
  std::size_t ListMirror = 0;        // the one that served the list: asked first
};

}  // namespace tarn
