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

// Whether the file system of fd keeps its margin after size more bytes; a
// destination that is no file, or a disk that cannot be asked, passes.
bool RoomFor(int fd, std::uint64_t size) {
  struct statvfs disk {};
  if (fd < 0 || ::fstatvfs(fd, &disk) != 0) return true;
  const std::uint64_t total = static_cast<std::uint64_t>(disk.f_blocks) * disk.f_frsize;
  const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  // A twentieth of a small disk, at most 32 MiB of a large one.
  const std::uint64_t margin = std::min(kLargestMargin, total / 20);
  return available >= margin && available - margin >= size;
}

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
  if (!RoomFor(fd_, kSpaceCheckEvery)) {
    throw EInOutError(ENOSPC, "Not enough free space left on the disk to unpack the file");
  }
}

void RequireRoomFor(TStream& destination, std::uint64_t size) {
  const auto* file = dynamic_cast<const TFileStream*>(&destination);
  if (!RoomFor(file != nullptr ? file->Handle() : -1, size)) {
    throw EInOutError(
        ENOSPC, "Not enough free space left on the disk for " + std::to_string(size) + " bytes");
  }
}

}  // namespace tarn
