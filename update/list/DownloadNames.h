#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// A listed file's download lands beside it before it is unpacked or
// applied: the whole copy as "<path>.bz2", a patch as "<path>.delta".
inline constexpr std::string_view kWholeCopySuffix = ".bz2";
inline constexpr std::string_view kPatchFileSuffix = ".delta";

// The listed files that another listed file's download would land on: it
// would overwrite such a file and then delete it. Names are compared
// without regard to case or separator, as the file systems of most players
// compare them, so that a list gets the same answer on every platform.
class TDownloadClashes {
 public:
  // The paths of the files blocks.
  explicit TDownloadClashes(const std::vector<std::string>& listedPaths);

  // The listed path that path's download would land on; empty when none.
  std::string Overwritten(std::string_view path) const;

 private:
  std::map<std::string, std::string, std::less<>> listed_;  // by comparable name
};

}  // namespace tarn
