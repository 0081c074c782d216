/*
 * Totals the bytes claimed and queries the disk only when the total reaches nextCheck_.
 */
#include "support/WriteRoom.h"

#include "platform/os/DiskSpace.h"
#include "platform/os/Errors.h"

namespace tarn {

void TFreeSpaceGuard::Claim(std::uint64_t bytes) {
  claimed_ += bytes;
  // nextCheck_ starts at 0, so the first claim checks at once. After a first claim of 1 MiB the
  // next check comes at 5 MiB.
  if (claimed_ < nextCheck_) return;
  nextCheck_ = claimed_ + kRoomStep;
  if (file_ == nullptr) return;
  const auto disk = QueryDiskSpace(*file_);
  // An unanswered query lets the write go on.
  if (disk && disk->Available < KeptFree(*disk) + kRoomStep) {
    throw EInOutError(DiskFullError(), "Not enough free space left on the disk");
  }
}

}  // namespace tarn
