#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"
#include "platform/os/MappedFile.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

std::uint64_t PageSize() {
  static const auto size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::uint8_t* Map(int fd, std::uint64_t size, int protection) {
  if (size == 0) return nullptr;
  if (size > std::numeric_limits<std::size_t>::max()) throw EInOutError(EFBIG);
  void* data = ::mmap(nullptr, static_cast<std::size_t>(size), protection, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) throw EInOutError(errno);
  return static_cast<std::uint8_t*>(data);
}

}  // namespace

TMappedFile TMappedFile::MapForReading(std::string_view path) {
  const TFileDescriptor fd(::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) throw EFOpenError(path, errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) throw EInOutError(errno);
  if (!S_ISREG(info.st_mode)) throw EFOpenError(path, EINVAL);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  return TMappedFile(Map(fd.Get(), size, PROT_READ), size);
}

TMappedFile TMappedFile::MapForWriting(TFileStream& file, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    throw EInOutError(EFBIG);
  }
  if (size != 0) {
    // Returns the error rather than setting errno.
    const int error =
        ::posix_fallocate(static_cast<int>(file.Handle()), 0, static_cast<off_t>(size));
    if (error != 0) throw EInOutError(error);
  }
  TMappedFile mapped(Map(static_cast<int>(file.Handle()), size, PROT_READ | PROT_WRITE), size);
  // Written front to back, then read back at scattered places (matches):
  // pages read ahead come in large folios that a read maps whole, so a few
  // scattered reads would hold far more than they touch. Large folios would
  // decode faster (512 MiB: 0.2 s instead of 1.1 s of faults on small pages
  // here), but kept 260-390 MiB resident however often pages were given back.
  if (mapped.data_ != nullptr) ::madvise(mapped.data_, static_cast<std::size_t>(size), MADV_RANDOM);
  return mapped;
}

void TMappedFile::Unmap() {
  if (data_ != nullptr) ::munmap(data_, static_cast<std::size_t>(size_));
  data_ = nullptr;
}

void TMappedFile::PreparePages(std::uint64_t begin, std::uint64_t end) {
  end = std::min(end, size_);
  begin -= begin % PageSize();
  if (data_ == nullptr || begin >= end) return;
    // One call instead of a fault per page; a kernel without it (before 5.14)
    // just takes the faults.
#ifdef MADV_POPULATE_WRITE
  ::madvise(data_ + begin, static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE);
#endif
}

void TMappedFile::ReleasePages(std::uint64_t begin, std::uint64_t end) const {
  end = std::min(end, size_);
  // The call wants a page-aligned start; releasing a little more than asked
  // loses nothing.
  begin -= begin % PageSize();
  if (data_ == nullptr || begin >= end) return;
  // Shared file mappings keep their content through this, written pages
  // included; it only stops counting against the process.
  ::madvise(data_ + begin, static_cast<std::size_t>(end - begin), MADV_DONTNEED);
}

}  // namespace tarn
