#include "update/install/OutputGuard.h"

#include <algorithm>
#include <string>

#include "platform/os/DiskSpace.h"
#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "update/install/ContentCheck.h"

namespace tarn {
namespace {

constexpr std::uint64_t kSpaceCheckEvery = 4 * 1024 * 1024;
constexpr std::uint64_t kLargestMargin = 32 * 1024 * 1024;

}  // namespace

TOutputGuard::TOutputGuard(TStream& destination, std::uint64_t maxSize) : maxSize_(maxSize) {
  file_ = dynamic_cast<const TFileStream*>(&destination);
}

void TOutputGuard::Wrote(std::size_t count) {
  written_ += count;
  if (maxSize_ != 0 && written_ > maxSize_) {
    throw EContentTooLarge("Unpacked content larger than " + std::to_string(maxSize_) + " bytes");
  }
  if (written_ >= nextSpaceCheck_) {
    CheckFreeSpace();
    nextSpaceCheck_ = written_ + kSpaceCheckEvery;
  }
}

void TOutputGuard::CheckFreeSpace() const {
  const auto disk = file_ != nullptr ? DiskSpaceOf(*file_) : std::nullopt;
  if (!disk) return;
  // A twentieth of a small disk, at most 32 MiB of a large one.
  const std::uint64_t margin = std::min(kLargestMargin, disk->size / 20);
  if (disk->available < margin + kSpaceCheckEvery) {
    throw EInOutError(DiskFullError(), "Not enough free space left on the disk to unpack the file");
  }
}

}  // namespace tarn
