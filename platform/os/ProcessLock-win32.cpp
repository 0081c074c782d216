/*
 * Holds a lock file through LockFileEx on one byte and keeps the handle in the object; closing the
 * handle lets go. Lock, Note and ReadNote share one file, with the note at its start and the
 * locked byte far behind it, so reading and writing the note do not meet the lock.
 */
#include <windows.h>

#include <array>

#include "platform/os/Errors.h"
#include "platform/os/ProcessLock.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

// Note cuts to this length and ReadNote's buffer has the same, so a whole note fits.
constexpr std::size_t kLongestNote = 64;
// Windows locks are mandatory: the held byte lies far past the note, which
// others read while the lock is held.
constexpr DWORD kHeldByteHigh = 1;  // at 4 GiB

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Not inherited by programs this process starts (no security attributes).
HANDLE Open(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // Sharing everything lets other processes open the file during a hold; otherwise the open itself
  // would fail before the byte lock is tried.
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenLockFile(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw EFCreateError(path.parent_path().string(), ec.value());
  const HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError(path.string(), LastError());
  return file;
}

}  // namespace

TProcessLock::~TProcessLock() { ::CloseHandle(Native(handle_)); }

std::unique_ptr<TProcessLock> TProcessLock::Lock(const std::filesystem::path& path, bool wait) {
  const HANDLE file = OpenLockFile(path);
  OVERLAPPED at{};
  // OVERLAPPED carries the offset: a high half of 1 and a low half of 0 give 4294967296, and a
  // byte beyond the file's end may be locked.
  at.OffsetHigh = kHeldByteHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (::LockFileEx(file, flags, 0, 1, 0, &at)) {
    return std::make_unique<TProcessLock>(Token{}, reinterpret_cast<std::intptr_t>(file));
  }
  // Read before CloseHandle, which may replace the error.
  const int error = LastError();
  ::CloseHandle(file);
  if (error == ERROR_LOCK_VIOLATION) return nullptr;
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
  const HANDLE file = Native(handle_);
  // Only a courtesy to the others: a note that cannot be written is no fault.
  LARGE_INTEGER start{};
  // The end is set at position 0, which empties the file, and the write then starts from there.
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) return;
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string TProcessLock::ReadNote(const std::filesystem::path& path) {
  const HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::array<char, kLongestNote> buffer{};
  DWORD count = 0;
  const bool read =
      ::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr) != 0;
  ::CloseHandle(file);
  // The bytes carry no NUL, so the count gives the length.
  return read ? std::string(buffer.data(), count) : std::string();
}

}  // namespace tarn
