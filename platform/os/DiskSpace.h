#pragma once

// How much a disk holds and how much of it is free, for keeping room.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os/FileStream.h"

namespace tarn {

struct TDiskSpace {
  std::uint64_t Available = 0;  // bytes this user may still write
  std::uint64_t Size = 0;       // bytes the file system holds in all
  std::uint64_t Device = 0;     // the file system's id: folders on one disk share it
};

// The disk of an open file, or of a folder (in the system's form); nothing
// when the system cannot tell.
std::optional<TDiskSpace> QueryDiskSpace(const TFileStream& file);
std::optional<TDiskSpace> QueryDiskSpace(std::string_view systemPath);

// What the launcher leaves free for the system and the player: a twentieth of
// a small disk, at most 32 MiB of a large one.
std::uint64_t KeptFree(const TDiskSpace& disk);

}  // namespace tarn
