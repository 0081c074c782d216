#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/os/Errors.h"
#include "platform/os/MappedFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

// The whole of file, through a mapping object that the view keeps alive.
std::uint8_t* Map(HANDLE file, std::uint64_t size, bool writable) {
  // Windows maps no empty file.
  if (size == 0) return nullptr;
  if (size > std::numeric_limits<std::size_t>::max()) throw EInOutError(ERROR_FILE_TOO_LARGE);
  const HANDLE mapping =
      ::CreateFileMappingW(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) throw EInOutError(LastError());
  void* data = ::MapViewOfFile(mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0,
                               static_cast<SIZE_T>(size));
  const int error = LastError();
  ::CloseHandle(mapping);
  if (data == nullptr) throw EInOutError(error);
  return static_cast<std::uint8_t*>(data);
}

std::uint64_t PageSize() {
  static const std::uint64_t size = [] {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return static_cast<std::uint64_t>(info.dwPageSize);
  }();
  return size;
}

}  // namespace

TMappedFile TMappedFile::MapForReading(std::string_view path) {
  const HANDLE file = ::CreateFileW(ToNativePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError(path, LastError());
  struct Closer {
    HANDLE file;
    ~Closer() { ::CloseHandle(file); }
  } closer{file};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) throw EInOutError(LastError());
  // A folder opens only with backup semantics; anything else but a plain
  // file (a device) is refused as on POSIX systems.
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw EFOpenError(path, ERROR_INVALID_PARAMETER);
  }
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return TMappedFile(Map(file, size, false), size);
}

TMappedFile TMappedFile::MapForWriting(TFileStream& file, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw EInOutError(ERROR_FILE_TOO_LARGE);
  }
  // NTFS allocates the clusters of a file extended this way (it is not
  // sparse), so a full disk shows here.
  file.SetSize(static_cast<std::int64_t>(size));
  return TMappedFile(Map(reinterpret_cast<HANDLE>(file.Handle()), size, true), size);
}

void TMappedFile::Unmap() {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
  data_ = nullptr;
}

// Pages are made present by the writes themselves: the call that does it
// at once needs Windows 8.
void TMappedFile::PreparePages(std::uint64_t /*begin*/, std::uint64_t /*end*/) {}

void TMappedFile::ReleasePages(std::uint64_t begin, std::uint64_t end) const {
  end = std::min(end, size_);
  begin -= begin % PageSize();
  if (data_ == nullptr || begin >= end) return;
  // Unlocking pages that were never locked takes them out of the working
  // set; written ones go to the file first, as the system pages them out.
  ::VirtualUnlock(data_ + begin, static_cast<SIZE_T>(end - begin));
}

}  // namespace tarn
