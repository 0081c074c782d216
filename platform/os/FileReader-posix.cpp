/*
 * Opens a regular file for one sequential pass and hands out its bytes as the system delivers
 * them. An open that fails raises nothing and only sets error_, while a failed read raises.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/FileReader.h"
#include "platform/os/Paths.h"

namespace tarn {

TFileReader::TFileReader(std::string_view systemPath) {
  // Non-blocking, so that a named pipe in the way cannot stall the open.
  const int fd =
      ::open(ToNativePath(systemPath).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error_ = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Set only after the checks have passed, so an open reader holds a regular file and the
  // destructor has nothing to close otherwise.
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(status.st_size);
}

TFileReader::~TFileReader() {
  if (IsOpen()) ::close(static_cast<int>(handle_));
}

std::size_t TFileReader::ReadSome(void* buffer, std::size_t count) {
  while (true) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw EInOutError(errno);
  }
}

}  // namespace tarn
