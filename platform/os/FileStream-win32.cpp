/*
 * Wraps one Windows file HANDLE as a stream: the constructor opens it with access rights chosen by
 * mode and keeps it as an integer in handle_, which the other methods turn back into a HANDLE.
 * Those rights decide later what works, above all whether CloseAndRename can go through the open
 * handle or must close and rename by name. Reads and writes are split into pieces that fit a
 * DWORD, and failures raise exceptions with the system's code.
 */
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

// The largest piece one call moves.
constexpr std::size_t kMaxTransfer = 1 << 30;

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Others may read, write, rename and delete the file while it is open, as
// POSIX allows: a download target is removed by name when it is given up.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Returns INVALID_HANDLE_VALUE on failure, not null; callers must test for that and fetch the
// error code before another system call changes it.
HANDLE Open(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Gives the open file the name target, replacing the file there; false when
// the system refuses (a handle without delete access among others).
bool RenameOpenFile(HANDLE file, const std::filesystem::path& target) {
  const std::wstring& name = target.native();
  const std::size_t nameBytes = (name.size() + 1) * sizeof(wchar_t);
  // The structure ends in a name of variable length, so the buffer is sized by hand: the fixed
  // part up to FileName, then the characters and their terminator.
  std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  // Counted in bytes and without the terminator, though the copy below includes it: a name of 5
  // characters gives 10 here and 12 bytes copied.
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), nameBytes);
  return ::SetFileInformationByHandle(file, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

TFileStream::TFileStream(std::string_view path, TFileMode mode, mode_t /*createPermissions*/)
    : fileName_(path) {
  const auto native = ToNativePath(path);
  constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  HANDLE file = INVALID_HANDLE_VALUE;
  switch (mode) {
    case TFileMode::fmOpenRead:
      file = Open(native, GENERIC_READ, OPEN_EXISTING);
      if (file == INVALID_HANDLE_VALUE) throw EFOpenError(path, LastError());
      break;
    case TFileMode::fmOpenReadWrite:
      file = Open(native, kReadWrite, OPEN_EXISTING);
      if (file == INVALID_HANDLE_VALUE) throw EFOpenError(path, LastError());
      break;
    case TFileMode::fmCreate:
      // A link planted at the name is replaced, never written through.
      if (const DWORD attributes = ::GetFileAttributesW(native.c_str());
          attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::DeleteFileW(native.c_str());
      }
      // CREATE_ALWAYS empties a file already at the name, or makes a new one.
      file = Open(native, kReadWrite, CREATE_ALWAYS);
      if (file == INVALID_HANDLE_VALUE) throw EFCreateError(path, LastError());
      break;
    // CREATE_NEW fails when the name is taken. DELETE access is what lets RenameOpenFile work on
    // this handle; without it CloseAndRename falls back to renaming by name.
    case TFileMode::fmCreateNew:
      // A new file is made to be renamed into place: through this handle.
      file = Open(native, kReadWrite | DELETE, CREATE_NEW);
      if (file == INVALID_HANDLE_VALUE) throw EFCreateError(path, LastError());
      break;
  }
  // INVALID_HANDLE_VALUE is -1 as an integer, the same value as kNoHandle.
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

TFileStream::~TFileStream() {
  if (handle_ != kNoHandle) ::CloseHandle(Native(handle_));
}

void TFileStream::Close() {
  if (handle_ == kNoHandle) return;
  const HANDLE file = Native(handle_);
  // Forgotten before the result is known, so a throw below cannot lead the destructor to close the
  // handle twice.
  handle_ = kNoHandle;
  if (!::CloseHandle(file)) throw EInOutError(LastError());
}

int TFileStream::CloseAndRename(const std::filesystem::path& target) {
  if (handle_ != kNoHandle && RenameOpenFile(Native(handle_), target)) {
    // The file already has its new name here, so an exception from this close does not mean that
    // target was left as it was.
    Close();
    return 0;
  }
  // Reached when the stream was already closed, where Close does nothing, or when the rename by
  // handle was refused. The handle goes first, then the file is renamed by the name it was opened
  // under.
  Close();
  return RenameFile(ToNativePath(fileName_), target);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    // The size parameter is a 32-bit DWORD, so a larger count is cut up: 2.5 GiB takes at least
    // three calls, of 1, 1 and 0.5 GiB.
    const auto want = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    if (!::ReadFile(Native(handle_), out + done, want, &got, nullptr)) {
      throw EInOutError(LastError());
    }
    // Success with zero bytes means the end of the file; done may then be less than count.
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    DWORD put = 0;
    const auto want = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    if (!::WriteFile(Native(handle_), in + done, want, &put, nullptr)) {
      throw EInOutError(LastError());
    }
    // Advances by what the system took, so a partial write continues with the rest.
    done += put;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                       : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                          : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER result{};
  if (!::SetFilePointerEx(Native(handle_), distance, &result, method)) {
    throw EInOutError(LastError());
  }
  // The new position counted from the start of the file, whichever origin was used.
  return result.QuadPart;
}

void TFileStream::SetSize(std::int64_t size) {
  const std::int64_t position = Position();
  // SetEndOfFile cuts or extends at the current position, so the position is moved to size and
  // then put back. With the position at 100, SetSize(40) leaves it at 100, past the new end, where
  // a read gives 0 bytes.
  Seek(size, TSeekOrigin::soBeginning);
  if (!::SetEndOfFile(Native(handle_))) throw EInOutError(LastError());
  Seek(position, TSeekOrigin::soBeginning);
}

void TFileStream::FlushToDisk() {
  // FlushFileBuffers needs write access, so on a stream opened with fmOpenRead this raises.
  if (!::FlushFileBuffers(Native(handle_))) throw EInOutError(LastError());
}

}  // namespace tarn
