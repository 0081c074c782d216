#include "update/install/OutputGuard.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/os/FileStream.h"
#include "update/install/ContentCheck.h"

namespace tarn {
namespace {

constexpr std::uint64_t kSpaceCheckEvery = 4 * 1024 * 1024;
constexpr std::uint64_t kLargestMargin = 32 * 1024 * 1024;

}  // namespace

TOutputGuard::TOutputGuard(TStream& destination, std::uint64_t maxSize) : maxSize_(maxSize) {
  if (const auto* file = dynamic_cast<const TFileStream*>(&destination)) fd_ = file->Handle();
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
  struct statvfs disk {};
  if (fd_ < 0 || ::fstatvfs(fd_, &disk) != 0) return;
  const std::uint64_t size = static_cast<std::uint64_t>(disk.f_blocks) * disk.f_frsize;
  const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  // A twentieth of a small disk, at most 32 MiB of a large one.
  const std::uint64_t margin = std::min(kLargestMargin, size / 20);
  if (available < margin + kSpaceCheckEvery) {
    throw EInOutError(ENOSPC, "Not enough free space left on the disk to unpack the file");
  }
}

}  // namespace tarn
