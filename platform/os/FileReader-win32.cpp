/*
 * Reads a disk file once from start to end through a Win32 handle kept as an integer. The
 * constructor records why an open failed, while ReadSome raises.
 */
#include <windows.h>

#include <algorithm>

#include "platform/os/Errors.h"
#include "platform/os/FileReader.h"
#include "platform/os/Paths.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

TFileReader::TFileReader(std::string_view systemPath) {
  const HANDLE file =
      ::CreateFileW(ToNativePath(systemPath).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = LastError();
    return;
  }
  LARGE_INTEGER size{};
  // Pipes and devices can be opened by CreateFileW too, so the handle's type is checked before it
  // is kept.
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
    error_ = ERROR_INVALID_FUNCTION;
    ::CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

TFileReader::~TFileReader() {
  if (IsOpen()) ::CloseHandle(Native(handle_));
}

std::size_t TFileReader::ReadSome(void* buffer, std::size_t count) {
  DWORD got = 0;
  // ReadFile takes a 32-bit count, so one call asks for 1 GiB at most: a request for 3 GiB returns
  // no more than 1 GiB and the caller reads on.
  const auto want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!::ReadFile(Native(handle_), buffer, want, &got, nullptr)) throw EInOutError(LastError());
  return got;
}

}  // namespace tarn
