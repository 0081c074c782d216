#pragma once

// Room on the game's disk for what the launcher writes: downloads and
// unpacked files stop before the disk's free space falls below what the
// launcher leaves free (KeptFree), never at zero.

#include <cstdint>

#include "platform/os/FileStream.h"

namespace tarn {

// What a writer asks before each piece it writes.
class TWriteRoom {
 public:
  virtual ~TWriteRoom() = default;
  // Before bytes more are written. Raises a disk-full EInOutError when they do
  // not fit; may wait until room is made, or raise to call the write off.
  virtual void Claim(std::uint64_t bytes) = 0;
};

// Writers look at the disk once per step of this many bytes, and want the
// step free beyond what is kept.
inline constexpr std::uint64_t kRoomStep = 4 * 1024 * 1024;

// One writer alone on the disk of an open file (null: not a file, nothing to
// keep).
class TFreeSpaceGuard final : public TWriteRoom {
 public:
  explicit TFreeSpaceGuard(const TFileStream* file) : file_(file) {}
  void Claim(std::uint64_t bytes) override;

 private:
  const TFileStream* file_;
  std::uint64_t claimed_ = 0;
  std::uint64_t nextCheck_ = 0;
};

}  // namespace tarn
