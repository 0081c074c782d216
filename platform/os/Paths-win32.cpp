/*
 * Carries paths between UTF-8 strings and the wide-character Windows API, leaving separators
 * alone, and runs the file and folder operations on them. The existence tests share AttributesOf,
 * and ForceDirectories hands an absolute path to the recursive CreateFolders.
 */
#include <windows.h>
// The API's own names would shadow ours.
#undef DeleteFile

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

DWORD AttributesOf(std::string_view systemPath) {
  return ::GetFileAttributesW(ToNativePath(systemPath).c_str());
}

// Works upwards to the nearest existing folder, then creates on the way back: for C:\a\b\c with
// only C:\a present, it makes b, then c.
void CreateFolders(const std::filesystem::path& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  const auto parent = folder.parent_path();
  if (!parent.empty() && parent != folder && parent != folder.root_path()) CreateFolders(parent);
  // An existing name is accepted because another process may have made the folder since the check,
  // and because for "C:\a\" the parent step has just created C:\a.
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    throw EInOutError(LastError());
  }
}

}  // namespace

std::filesystem::path ToNativePath(std::string_view systemPath) {
  return std::filesystem::path(ToWide(systemPath));
}

std::string FromNativePath(const std::filesystem::path& nativePath) {
  return ToUtf8(nativePath.native());
}

std::string GetCurrentDir() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) throw EInOutError(LastError());
    // On success length leaves out the NUL and is below the buffer size. A 300-character path
    // first returns 301; the buffer grows to that, and the next call returns 300. It loops since
    // the directory may change in between.
    if (length < buffer.size()) {
      buffer.resize(length);
      return ToUtf8(buffer);
    }
    buffer.resize(length);  // the size it needs, its terminating NUL included
  }
}

void SetCurrentDir(std::string_view systemPath) {
  if (!::SetCurrentDirectoryW(ToNativePath(systemPath).c_str())) throw EInOutError(LastError());
}

bool FileExists(std::string_view systemPath) {
  const DWORD attributes = AttributesOf(systemPath);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(std::string_view systemPath) {
  const DWORD attributes = AttributesOf(systemPath);
  // The invalid value has every bit set, the directory bit too, so without the first test a
  // missing path would count as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ForceDirectories(std::string_view systemPath) {
  if (systemPath.empty()) throw EInOutError(ERROR_PATH_NOT_FOUND);
  // Made absolute so that the climb through the parents has a root to stop at.
  CreateFolders(std::filesystem::absolute(ToNativePath(systemPath)));
}

bool DeleteFile(std::string_view systemPath) {
  return ::DeleteFileW(ToNativePath(systemPath).c_str()) != 0;
}

int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without the flag an existing target would make the move fail; as copying is not allowed for, a
  // file cannot move to another volume.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : LastError();
}

bool DeviceNamesOpenDevices() { return true; }

}  // namespace tarn
