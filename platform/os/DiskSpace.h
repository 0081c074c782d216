#pragma once

#include <cstdint>
#include <optional>

#include "platform/os/FileStream.h"

namespace tarn {

struct TDiskSpace {
  std::uint64_t size = 0;       // the whole volume
  std::uint64_t available = 0;  // what this user may still fill
};

// The volume that holds the open file; nothing when the system cannot tell.
std::optional<TDiskSpace> DiskSpaceOf(const TFileStream& file);

}  // namespace tarn
