#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/Stream.h"
#include "support/WriteRoom.h"

namespace tarn {

// Watches what an extraction writes: raises EContentTooLarge past maxSize
// (0: no limit), and a disk-full EInOutError before the destination's file
// system runs out of room, keeping a margin for the system and the player.
// room, when given, decides instead whether the bytes fit (the download pass
// shares one disk among the files it prepares at once).
class TOutputGuard {
 public:
  TOutputGuard(TStream& destination, std::uint64_t maxSize, TWriteRoom* room = nullptr);
  void Wrote(std::size_t count);

 private:
  TFreeSpaceGuard alone_;
  TWriteRoom& room_;
  std::uint64_t maxSize_;
  std::uint64_t written_ = 0;
};

// Raises EInOutError(ENOSPC) unless the destination's file system can take
// size more bytes and keep the same margin: for output that is allocated
// whole before it is written.
void RequireRoomFor(TStream& destination, std::uint64_t size);

}  // namespace tarn
