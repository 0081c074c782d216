/*
 * Reports the size and available space of the file system that holds an open file.
 */
#include <sys/statvfs.h>

#include "platform/os/DiskSpace.h"

namespace tarn {

std::optional<TDiskSpace> DiskSpaceOf(const TFileStream& file) {
  struct statvfs disk {};
  if (file.Handle() == TFileStream::kNoHandle ||
      ::fstatvfs(static_cast<int>(file.Handle()), &disk) != 0) {
    return std::nullopt;
  }
  // Both counts are in f_frsize units; f_bavail leaves out blocks reserved for root.
  return TDiskSpace{static_cast<std::uint64_t>(disk.f_blocks) * disk.f_frsize,
                    static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize};
}

}  // namespace tarn
