/*
 * Mounts a size-limited tmpfs over a folder in the constructor and detaches it in the destructor;
 * a failed mount is kept as text rather than thrown.
 */
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "tests/common/SmallDisk.h"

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
  // MNT_DETACH lets the unmount go through even while files below are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace tarn::test
