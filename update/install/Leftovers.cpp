#include "update/install/Leftovers.h"

#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "platform/os/Paths.h"
#include "support/RunLog.h"
#include "update/list/EntryPath.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using NamesByFolder = std::map<fs::path, std::set<std::string>>;

constexpr std::string_view kDownloadSuffix = ".bz2";
constexpr std::size_t kTemporarySuffixLength = 6;

bool IsAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ".name.XXXXXX" gives "name"; anything else gives nothing.
std::string_view TemporaryOwner(std::string_view file) {
  if (file.size() < kTemporarySuffixLength + 3 || file.front() != '.') return {};
  const auto dot = file.size() - kTemporarySuffixLength - 1;
  if (file[dot] != '.') return {};
  for (const char c : file.substr(dot + 1)) {
    if (!IsAlphanumeric(c)) return {};
  }
  return file.substr(1, dot - 1);
}

bool IsLeftover(const std::string& file, const std::set<std::string>& names) {
  if (names.contains(file)) return false;
  if (file.ends_with(kDownloadSuffix) &&
      names.contains(file.substr(0, file.size() - kDownloadSuffix.size()))) {
    return true;
  }
  const auto owner = TemporaryOwner(file);
  return !owner.empty() && names.contains(std::string(owner));
}

void AddEntry(NamesByFolder& names, const std::string& baseDir, const std::string& path) {
  const fs::path local = ToNativePath(baseDir + path);
  names[local.parent_path()].insert(local.filename().string());
}

void CleanFolder(const fs::path& folder, const std::set<std::string>& names) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    if (!IsLeftover(file, names)) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) LogLine("removed left-over " + it->path().string());
  }
}

bool IsPlainSelfName(std::string_view name) {
  return IsSafeEntryPath(name) && name.find_first_of("\\/") == std::string_view::npos &&
         name != ".";
}

}  // namespace

void RemoveLeftovers(const std::string& baseDir, const std::vector<std::string>& paths,
                     const std::optional<std::string>& self) {
  NamesByFolder names;
  // The list's own temporaries too: a run killed while unpacking it leaves one.
  AddEntry(names, baseDir, "files.lst");
  for (const auto& path : paths) AddEntry(names, baseDir, path);
  if (self && IsPlainSelfName(*self)) {
    AddEntry(names, baseDir, *self);
    AddEntry(names, baseDir, *self + ".New");
    const fs::path prepared = ToNativePath(baseDir + *self + ".New");
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(prepared, error))) fs::remove(prepared, error);
  }
  for (const auto& [folder, folderNames] : names) CleanFolder(folder, folderNames);
}

}  // namespace tarn
