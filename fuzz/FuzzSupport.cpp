/*
 * Turns fuzz input into a memory-backed file, a seekable stream or a list of lines. Failed system
 * calls surface as EInOutError, while Expect prints to stderr and aborts. The stream and the lines
 * are views, so the caller's bytes must outlive them.
 */
#include "fuzz/FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/Errors.h"

namespace tarn::fuzz {

void Expect(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "broken expectation: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

TMemoryFile::TMemoryFile() : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
  if (fd_ < 0) throw EInOutError(errno);
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

TMemoryFile::~TMemoryFile() { ::close(fd_); }

void TMemoryFile::Replace(std::string_view content) {
  // Without this, a shorter input would keep the tail of a longer one before it.
  if (::ftruncate(fd_, 0) != 0) throw EInOutError(errno);
  for (std::size_t done = 0; done < content.size();) {
    const auto written =
        ::pwrite(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (written < 0) throw EInOutError(errno);
    done += static_cast<std::size_t>(written);
  }
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  // A position past the end makes the difference negative, which the clamp turns into a read of 0
  // bytes.
  const auto n = static_cast<std::size_t>(
      std::clamp<std::int64_t>(size - position_, 0, static_cast<std::int64_t>(count)));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::size_t TMemoryStream::Write(const void*, std::size_t) {
  throw EInOutError(EBADF, "read-only stream");
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(bytes_.size());
  // Tested before position_ changes, so a refused seek leaves it alone; from 10, -11 is refused
  // and -10 gives 0.
  if (offset < -base) throw EInOutError(EINVAL);
  position_ = base + offset;
  return position_;
}

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without an LF, find gives npos and the minimum picks the last byte: "a\nb" gives "a\n" and
    // "b".
    const auto end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

}  // namespace tarn::fuzz
