/*
 * Wraps a POSIX file descriptor so that it has one owner, with -1 standing for none. Interrupted
 * reads and writes are retried, and other failures become exceptions built from errno. Writers
 * should end with Close, because the destructor drops any error from closing.
 */
#include "tools/publisher/FileHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tarn::publish {
namespace {

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
}

int OpenOrFail(const std::filesystem::path& path, int flags, std::string_view what) {
  // O_CLOEXEC keeps the descriptor from programs started later. The mode matters only when a file
  // is created, and the umask narrows it.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) Fail(what, path);
  return fd;
}

}  // namespace

FileHandle FileHandle::OpenForReading(const std::filesystem::path& path) {
  return FileHandle(OpenOrFail(path, O_RDONLY, "cannot open"), path);
}

FileHandle FileHandle::Create(const std::filesystem::path& path) {
  // O_NOFOLLOW covers the last part of the path only; links among the parent folders are still
  // followed.
  return FileHandle(OpenOrFail(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, "cannot create"),
                    path);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileHandle::Read(std::span<char> buffer) {
  while (true) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) Fail("cannot read", path_);
  }
}

void FileHandle::WriteAll(std::string_view data) {
  while (!data.empty()) {
    // A write may take less than asked: if 4 of 10 bytes go out, the next round sends the other 6.
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot write", path_);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FileHandle::Close() {
  // fd_ is cleared first, so the destructor does not close the same number again when Fail throws.
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) Fail("cannot write", path_);
}

}  // namespace tarn::publish
