/*
 * Finds the listed file a download would overwrite by looking up the path plus each download
 * suffix among folded names.
 */
#include "update/list/DownloadNames.h"

namespace tarn {
namespace {

std::string Comparable(std::string_view path) {
  std::string name(path);
  for (char& c : name) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

TDownloadClashes::TDownloadClashes(const std::vector<std::string>& listedPaths) {
  for (const auto& path : listedPaths) listed_.emplace(Comparable(path), path);
}

std::string TDownloadClashes::Overwritten(std::string_view path) const {
  const std::string name = Comparable(path);
  for (const std::string_view suffix : {kWholeCopySuffix, kPatchFileSuffix}) {
    // With "Data/A" and "data\a.bz2" listed, the first folds to "data\a" and finds the second,
    // returned as listed.
    const auto found = listed_.find(name + std::string(suffix));
    if (found != listed_.end()) return found->second;
  }
  return {};
}

}  // namespace tarn
