#include "platform/os/DiskSpace.h"

#include <sys/statvfs.h>

#include <algorithm>

#include "platform/os/Paths.h"

namespace tarn {
namespace {

constexpr std::uint64_t kLargestKeptFree = 32 * 1024 * 1024;
constexpr std::uint64_t kKeptFraction = 20;

TDiskSpace FromStatvfs(const struct statvfs& disk) {
  return {static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize,
          static_cast<std::uint64_t>(disk.f_blocks) * disk.f_frsize,
          static_cast<std::uint64_t>(disk.f_fsid)};
}

}  // namespace

std::optional<TDiskSpace> QueryDiskSpace(int fd) {
  struct statvfs disk {};
  if (fd < 0 || ::fstatvfs(fd, &disk) != 0) return std::nullopt;
  return FromStatvfs(disk);
}

std::optional<TDiskSpace> QueryDiskSpace(std::string_view systemPath) {
  struct statvfs disk {};
  if (::statvfs(ToNativePath(systemPath).c_str(), &disk) != 0) return std::nullopt;
  return FromStatvfs(disk);
}

std::uint64_t KeptFree(const TDiskSpace& disk) {
  return std::min(kLargestKeptFree, disk.Size / kKeptFraction);
}

}  // namespace tarn
