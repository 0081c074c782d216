#include <windows.h>

#include <memory>

#include "platform/os/AppendFile.h"
#include "platform/os/Errors.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

constexpr DWORD kTurnByteHigh = 0x7FFF0000;

}  // namespace

void AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  // Append access alone is what makes every write land at the end as one
  // step; write access would let the position be set, as the C runtime does.
  const HANDLE opened =
      ::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) throw EFCreateError(path.string(), LastError());
  const Handle file(opened);
  // Not every file system makes an append one step (Wine's does not), so the
  // writers also take turns on a byte far past any log's end: locking the
  // lines themselves would keep a reader out.
  OVERLAPPED turn{};
  turn.OffsetHigh = kTurnByteHigh;
  const bool locked = ::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != FALSE;
  DWORD written = 0;
  const bool wrote =
      ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const int error = wrote ? 0 : LastError();
  if (locked) ::UnlockFileEx(file.get(), 0, 1, 0, &turn);
  if (!wrote) throw EInOutError(error);
  if (written != bytes.size()) throw EInOutError(DiskFullError());
}

}  // namespace tarn
