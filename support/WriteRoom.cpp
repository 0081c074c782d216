#include "support/WriteRoom.h"

#include <cerrno>

#include "platform/os/DiskSpace.h"
#include "platform/os/Errors.h"

namespace tarn {

void TFreeSpaceGuard::Claim(std::uint64_t bytes) {
  claimed_ += bytes;
  if (claimed_ < nextCheck_) return;
  nextCheck_ = claimed_ + kRoomStep;
  const auto disk = QueryDiskSpace(fd_);
  if (disk && disk->Available < KeptFree(*disk) + kRoomStep) {
    throw EInOutError(ENOSPC, "Not enough free space left on the disk");
  }
}

}  // namespace tarn
