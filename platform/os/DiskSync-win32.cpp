#include <windows.h>

#include "platform/os/DiskSync.h"
#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/Text-win32.h"

namespace tarn {

void SyncToDisk(std::string_view systemPath) {
  const auto native = ToNativePath(systemPath);
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw EInOutError(LastError());
  // NTFS writes a folder's entries through its journal: there is nothing of
  // a folder's to flush, and a folder handle with write access needs rights
  // a player may not have.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  const HANDLE file = ::CreateFileW(native.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EInOutError(LastError());
  const bool flushed = ::FlushFileBuffers(file) != 0;
  const int error = LastError();
  ::CloseHandle(file);
  if (!flushed) throw EInOutError(error);
}

}  // namespace tarn
