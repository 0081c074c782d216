#include "tests/common/SmallDisk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace tarn::test {

SmallDisk::SmallDisk(const std::filesystem::path& where, const char* options) : where_(where) {
  std::filesystem::create_directories(where);
  mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
  if (!mounted_) reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
}

}  // namespace tarn::test
