/*
 * Works out how much of a volume to keep free: a twentieth of it, capped at 32 MiB.
 */
#include "platform/os/DiskSpace.h"

#include <algorithm>

namespace tarn {
namespace {

constexpr std::uint64_t kLargestKeptFree = 32 * 1024 * 1024;
constexpr std::uint64_t kKeptFraction = 20;

}  // namespace

std::uint64_t KeptFree(const TDiskSpace& disk) {
  return std::min(kLargestKeptFree, disk.Size / kKeptFraction);
}

}  // namespace tarn
