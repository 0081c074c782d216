#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/os/Errors.h"
#include "platform/os/FilePermissions.h"

namespace tarn {
namespace {

constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kExecuteBits = 0111;

bool StartsLikeProgram(int fd) {
  char head[4] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  const std::string_view start(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  return start.starts_with("\177ELF") || start.starts_with("#!");
}

}  // namespace

void ApplyReplacementPermissions(const TFileStream& replacement,
                                 const std::filesystem::path& target) {
  const int fd = static_cast<int>(replacement.Handle());
  struct stat info {};
  mode_t mode = 0;
  // lstat: a link at the target is replaced by a regular file with the
  // default bits, not given the bits of whatever it pointed at.
  if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    mode = info.st_mode & kPermissionBits;
  } else {
    if (::fstat(fd, &info) != 0) throw EInOutError(errno);
    mode = info.st_mode & kPermissionBits;
    if (!StartsLikeProgram(fd)) mode &= ~kExecuteBits;
  }
  if (::fchmod(fd, mode) != 0) throw EInOutError(errno);
}

}  // namespace tarn
