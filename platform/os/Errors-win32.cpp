/*
 * Turns Win32 error codes into UTF-8 text and sorts them into the conditions callers tell apart,
 * with two system codes for each condition.
 */
#include <windows.h>

#include "platform/os/Errors.h"
#include "platform/os/Text-win32.h"

namespace tarn {

std::string SysErrorMessage(int errorCode) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in text, hence the
  // cast, and LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 alone,
  // since no arguments are passed.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "System error " + std::to_string(errorCode);
  std::wstring message(text, length);
  ::LocalFree(text);
  // The system ends its messages with a line break.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return ToUtf8(message);
}

bool IsDiskFullError(int errorCode) {
  return errorCode == ERROR_DISK_FULL || errorCode == ERROR_HANDLE_DISK_FULL;
}

bool IsNotFoundError(int errorCode) {
  return errorCode == ERROR_FILE_NOT_FOUND || errorCode == ERROR_PATH_NOT_FOUND;
}

bool IsAlreadyExistsError(int errorCode) {
  return errorCode == ERROR_FILE_EXISTS || errorCode == ERROR_ALREADY_EXISTS;
}

int DiskFullError() { return ERROR_DISK_FULL; }

}  // namespace tarn
