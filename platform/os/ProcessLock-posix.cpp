/*
 * Holds a lock file through flock: Lock opens the file, takes the exclusive lock and moves the
 * descriptor into the object, whose destructor closes it. flock is advisory, so ReadNote can open
 * and read the file while another process holds it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"
#include "platform/os/ProcessLock.h"

namespace tarn {
namespace {

constexpr std::size_t kLongestNote = 64;

int OpenLockFile(const std::filesystem::path& path) {
  std::error_code ec;
  // True only when a folder was created, so the permissions of one already there are left alone.
  if (std::filesystem::create_directories(path.parent_path(), ec)) {
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  if (ec) throw EFCreateError(path.parent_path().string(), ec.value());
  // The lock is on the open file: since the file is never removed, two
  // processes can never hold two different files of one name.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw EFOpenError(path.string(), errno);
  return fd;
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// The lock belongs to the open file, so closing its last descriptor ends the hold.
TProcessLock::~TProcessLock() { ::close(Descriptor(handle_)); }

std::unique_ptr<TProcessLock> TProcessLock::Lock(const std::filesystem::path& path, bool wait) {
  TFileDescriptor file(OpenLockFile(path));
  int result = 0;
  // A signal can interrupt the wait with EINTR; the call is then simply made again.
  while ((result = ::flock(file.Get(), LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
  }
  if (result == 0) return std::make_unique<TProcessLock>(Token{}, file.Release());
  // Saved before the message is built, since later calls may change errno.
  const int error = errno;
  if (error == EWOULDBLOCK) return nullptr;
  throw EInOutError(error, "Cannot lock " + path.string() + ": " + SysErrorMessage(error));
}

std::unique_ptr<TProcessLock> TProcessLock::TryTake(const std::filesystem::path& path) {
  return Lock(path, false);
}

std::unique_ptr<TProcessLock> TProcessLock::Take(const std::filesystem::path& path) {
  return Lock(path, true);
}

void TProcessLock::Note(std::string_view text) {
  text = text.substr(0, kLongestNote);
  // Only a courtesy to the others: a note that cannot be written is no fault.
  if (::ftruncate(Descriptor(handle_), 0) == 0) {
    // Written at position 0 of the emptied file, so a shorter note keeps no tail of the older one.
    [[maybe_unused]] const auto written =
        ::pwrite(Descriptor(handle_), text.data(), text.size(), 0);
  }
}

std::string TProcessLock::ReadNote(const std::filesystem::path& path) {
  const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return {};
  std::array<char, kLongestNote> buffer{};
  const auto count = ::pread(file.Get(), buffer.data(), buffer.size(), 0);
  return count > 0 ? std::string(buffer.data(), static_cast<std::size_t>(count)) : std::string();
}

}  // namespace tarn
