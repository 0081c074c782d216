#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/ProcessLock.h"

namespace tarn {

TProcessLock::~TProcessLock() { ::close(fd_); }

std::unique_ptr<TProcessLock> TProcessLock::TryTake(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::create_directories(path.parent_path(), ec)) {
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  if (ec) throw EFCreateError(path.parent_path().string(), ec.value());
  // A lock on the open file, not a record in it: the file itself is never
  // removed, so two processes can never lock two different files of one name.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw EFOpenError(path.string(), errno);
  int result = 0;
  while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result == 0) return std::make_unique<TProcessLock>(Token{}, fd);
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return nullptr;
  throw EInOutError(error, "Cannot lock " + path.string() + ": " + SysErrorMessage(error));
}

}  // namespace tarn
