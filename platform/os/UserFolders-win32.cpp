#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>

#include "platform/os/UserFolders.h"

namespace tarn {
namespace {

// The variable when it holds an absolute path, else the system's own answer.
std::filesystem::path Folder(const wchar_t* variable, const KNOWNFOLDERID& known) {
  if (const wchar_t* value = ::_wgetenv(variable); value != nullptr && *value != L'\0') {
    std::filesystem::path folder(value);
    if (folder.is_absolute()) return folder;
  }
  wchar_t* path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(known, 0, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::filesystem::path UserConfigurationFolder() {
  return Folder(L"APPDATA", FOLDERID_RoamingAppData);
}

std::filesystem::path UserStateFolder() { return Folder(L"LOCALAPPDATA", FOLDERID_LocalAppData); }

}  // namespace tarn
