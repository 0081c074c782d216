#include "tests/common/SmallDisk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace tarn::test {

SmallDisk::SmallDisk(const std::filesystem::path& folder, std::uint64_t bytes) : folder_(folder) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    whyNot_ = std::string("cannot mount a small disk: ") + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

std::uint64_t BytesBelow(const std::filesystem::path& folder) {
  std::uint64_t used = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      const auto size = it->file_size(sizeError);
      if (!sizeError) used += size;
    }
  }
  return used;
}

std::optional<TDiskSpace> SimulatedDisk(const std::filesystem::path& folder, std::uint64_t size) {
  const std::uint64_t used = BytesBelow(folder);
  return TDiskSpace{used < size ? size - used : 0, size, 1};
}

}  // namespace tarn::test
