#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/Stream.h"

namespace tarn {

// Watches what an extraction writes: raises EContentTooLarge past maxSize
// (0: no limit), and EInOutError(ENOSPC) before the destination's file
// system runs out of room, keeping a margin for the system and the player.
class TOutputGuard {
 public:
  TOutputGuard(TStream& destination, std::uint64_t maxSize);
  void Wrote(std::size_t count);

 private:
  void CheckFreeSpace() const;

  int fd_ = -1;  // -1 when the destination is not a file
  std::uint64_t maxSize_;
  std::uint64_t written_ = 0;
  std::uint64_t nextSpaceCheck_ = 0;
};

// Raises EInOutError(ENOSPC) unless the destination's file system can take
// size more bytes and keep the same margin: for output that is allocated
// whole before it is written.
void RequireRoomFor(TStream& destination, std::uint64_t size);

}  // namespace tarn
