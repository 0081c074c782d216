#include "platform/os/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"

namespace tarn {

std::int64_t TStream::Size() {
  const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

TFileStream::TFileStream(std::string_view path, TFileMode mode, mode_t createPermissions)
    : fileName_(path) {
  const auto native = ToNativePath(path);
  switch (mode) {
    case TFileMode::fmOpenRead:
      fd_ = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) throw EFOpenError(path, errno);
      break;
    case TFileMode::fmOpenReadWrite:
      fd_ = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
      if (fd_ < 0) throw EFOpenError(path, errno);
      break;
    case TFileMode::fmCreate:
      // A symbolic link planted at the name is replaced, never written through:
      // what we create stays inside the folder it names.
      if (struct stat info{}; ::lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        ::unlink(native.c_str());
      }
      fd_ = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                   createPermissions);
      if (fd_ < 0) throw EFCreateError(path, errno);
      break;
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw EInOutError(errno);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (result < 0) throw EInOutError(errno);
  return result;
}

}  // namespace tarn
