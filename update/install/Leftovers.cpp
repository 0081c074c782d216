/*
 * Builds the set of paths that must survive, from the run's own list files, the listed paths and
 * the optional self entry, and hands it to the removal of earlier runs' files.
 */
#include "update/install/Leftovers.h"

#include <filesystem>
#include <set>

#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// The list this run has just read, and its signature.
constexpr const char* kRunFiles[] = {"files.lst", "files.lst.sig"};

// Normalised so that spellings such as a/./b and a/b become one key.
fs::path InGameFolder(const std::string& listedPath) {
  return ToNativePath(listedPath).lexically_normal();
}

}  // namespace

void RemoveLeftovers(const std::vector<std::string>& listedPaths,
                     const std::optional<std::string>& self) {
  std::set<fs::path> keep(std::begin(kRunFiles), std::end(kRunFiles));
  for (const auto& path : listedPaths) keep.insert(InGameFolder(path));
  if (self) keep.insert(InGameFolder(*self));
  RemoveLeftByEarlierRuns(keep);
}

}  // namespace tarn
