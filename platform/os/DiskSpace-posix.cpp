#include <sys/statvfs.h>

#include "platform/os/DiskSpace.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

TDiskSpace FromStatvfs(const struct statvfs& disk) {
  return {static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize,
          static_cast<std::uint64_t>(disk.f_blocks) * disk.f_frsize,
          static_cast<std::uint64_t>(disk.f_fsid)};
}

}  // namespace

std::optional<TDiskSpace> QueryDiskSpace(const TFileStream& file) {
  struct statvfs disk {};
  if (file.Handle() == TFileStream::kNoHandle ||
      ::fstatvfs(static_cast<int>(file.Handle()), &disk) != 0) {
    return std::nullopt;
  }
  return FromStatvfs(disk);
}

std::optional<TDiskSpace> QueryDiskSpace(std::string_view systemPath) {
  struct statvfs disk {};
  if (::statvfs(ToNativePath(systemPath).c_str(), &disk) != 0) return std::nullopt;
  return FromStatvfs(disk);
}

}  // namespace tarn
