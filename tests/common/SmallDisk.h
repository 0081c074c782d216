#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/DiskSpace.h"

namespace tarn::test {

// A real file system of a few megabytes mounted over an empty folder (a
// tmpfs: it needs root, as in CI), unmounted again with the object. Tests
// that need it skip where it cannot be had.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& folder, std::uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return whyNot_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string whyNot_;
};

// A disk of size bytes simulated over a folder: what the files below it hold
// is in use, the rest is available. For the download pass's free-space query.
std::optional<TDiskSpace> SimulatedDisk(const std::filesystem::path& folder, std::uint64_t size);

// The bytes the files below folder hold.
std::uint64_t BytesBelow(const std::filesystem::path& folder);

}  // namespace tarn::test
