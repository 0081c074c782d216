#include "support/FileContent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

// Large enough to keep system calls rare, small enough to stay in the cache
// between the read and the hashing.
constexpr std::size_t kChunkSize = 256 * 1024;

std::size_t ReadSome(int fd, std::uint8_t* buffer, std::size_t count) {
  while (true) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw EInOutError(errno);
  }
}

}  // namespace

void ReadFileContent(
    std::string_view path,
    const std::function<void(const std::uint8_t* data, std::size_t size)>& consume) {
  // Non-blocking, so that a named pipe in the way cannot stall the open.
  const TFileDescriptor file(
      ::open(ToNativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunkSize));
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunk);
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk));
    const std::size_t got = ReadSome(file.Get(), buffer.get(), want);
    if (got == 0) throw EReadError();
    consume(buffer.get(), got);
    left -= got;
  }
}

}  // namespace tarn
