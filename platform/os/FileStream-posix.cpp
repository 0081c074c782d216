/*
 * Wraps one POSIX descriptor as a stream: the constructor opens it and stores it in handle_, which
 * the read, write, seek and resize calls then share, along with the kernel's file position. A
 * failing system call becomes an exception carrying errno. Closing sets handle_ back to kNoHandle,
 * so the stream must still be open for those calls.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

TFileStream::TFileStream(std::string_view path, TFileMode mode, mode_t createPermissions)
    : fileName_(path) {
  const auto native = ToNativePath(path);
  int fd = -1;
  switch (mode) {
    case TFileMode::fmOpenRead:
      fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw EFOpenError(path, errno);
      break;
    case TFileMode::fmOpenReadWrite:
      fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) throw EFOpenError(path, errno);
      break;
    case TFileMode::fmCreate:
      // A symbolic link planted at the name is replaced, never written through:
      // what we create stays inside the folder it names.
      if (struct stat info{}; ::lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        ::unlink(native.c_str());
      }
      // O_NOFOLLOW covers a link that is still there, or appears after the check above: the open
      // fails instead of following it. createPermissions, less the umask, counts only when the
      // file is made here; a truncated one keeps its bits.
      fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  createPermissions);
      if (fd < 0) throw EFCreateError(path, errno);
      break;
    case TFileMode::fmCreateNew:
      // O_EXCL makes the test and the creation one step, and even a dangling link at the name
      // counts as present.
      fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createPermissions);
      if (fd < 0) throw EFCreateError(path, errno);
      break;
  }
  handle_ = fd;
}

TFileStream::~TFileStream() {
  // A destructor must not throw, so a failed close goes unreported here; call Close first when the
  // result matters.
  if (handle_ != kNoHandle) ::close(Descriptor(handle_));
}

void TFileStream::Close() {
  if (handle_ == kNoHandle) return;
  const int fd = Descriptor(handle_);
  // Cleared before the close, so that when the line below throws, the destructor does not close
  // the same number again.
  handle_ = kNoHandle;
  if (::close(fd) != 0) throw EInOutError(errno);
}

int TFileStream::CloseAndRename(const std::filesystem::path& target) {
  // Closing comes first: if it raises, target is still untouched.
  Close();
  return RenameFile(ToNativePath(fileName_), target);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  // One call may return less than asked, so this loops until count or the end of the file. Asked
  // for 10 bytes and given 4, 3, then 0, it returns 7.
  while (done < count) {
    const ssize_t n = ::read(Descriptor(handle_), out + done, count - done);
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
    const ssize_t n = ::write(Descriptor(handle_), in + done, count - done);
    if (n < 0) {
      // A signal interrupted the call before it wrote anything, so the same piece is tried again.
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
  const off_t result = ::lseek(Descriptor(handle_), static_cast<off_t>(offset), whence);
  if (result < 0) throw EInOutError(errno);
  return result;
}

void TFileStream::SetSize(std::int64_t size) {
  // ftruncate leaves the file position alone, so nothing has to be restored.
  if (::ftruncate(Descriptor(handle_), static_cast<off_t>(size)) != 0) throw EInOutError(errno);
}

void TFileStream::FlushToDisk() {
  if (::fsync(Descriptor(handle_)) != 0) throw EInOutError(errno);
}

}  // namespace tarn
