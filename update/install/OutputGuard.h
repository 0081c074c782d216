#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/FileStream.h"

namespace tarn {

// Watches what an extraction writes: raises EContentTooLarge past maxSize
// (0: no limit), and a disk-full EInOutError before the destination's file
// system runs out of room, keeping a margin for the system and the player.
class TOutputGuard {
 public:
  TOutputGuard(TStream& destination, std::uint64_t maxSize);
  void Wrote(std::size_t count);

 private:
  void CheckFreeSpace() const;

  const TFileStream* file_ = nullptr;  // null when the destination is not a file
  std::uint64_t maxSize_;
  std::uint64_t written_ = 0;
  std::uint64_t nextSpaceCheck_ = 0;
};

}  // namespace tarn
