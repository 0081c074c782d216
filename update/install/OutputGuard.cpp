/*
 * Checks output against a size limit and the room on disk before the bytes are written, either
 * piece by piece or once for a whole size.
 */
#include "update/install/OutputGuard.h"

#include <optional>
#include <string>

#include "platform/os/DiskSpace.h"
#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "update/install/ContentCheck.h"

namespace tarn {
namespace {

const TFileStream* FileOf(TStream& destination) {
  return dynamic_cast<const TFileStream*>(&destination);
}

}  // namespace

TOutputGuard::TOutputGuard(TStream& destination, std::uint64_t maxSize, TWriteRoom* room)
    : alone_(FileOf(destination)), room_(room != nullptr ? *room : alone_), maxSize_(maxSize) {}

// The limit is tested before room is claimed: with a maximum of 100, pieces of 60 and 41 throw at
// the second.
void TOutputGuard::Wrote(std::size_t count) {
  written_ += count;
  if (maxSize_ != 0 && written_ > maxSize_) {
    throw EContentTooLarge("Unpacked content larger than " + std::to_string(maxSize_) + " bytes");
  }
  room_.Claim(count);
}

void RequireRoomFor(TStream& destination, std::uint64_t size) {
  const auto* file = FileOf(destination);
  const auto disk = file != nullptr ? QueryDiskSpace(*file) : std::nullopt;
  if (!disk) return;
  const std::uint64_t kept = KeptFree(*disk);
  // The first test keeps the unsigned subtraction from wrapping: 50 available with 80 kept would
  // otherwise pass as enormous room.
  if (disk->Available < kept || disk->Available - kept < size) {
    throw EInOutError(DiskFullError(), "Not enough free space left on the disk for " +
                                           std::to_string(size) + " bytes");
  }
}

}  // namespace tarn
