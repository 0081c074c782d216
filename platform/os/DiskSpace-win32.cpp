#include <windows.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/os/DiskSpace.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

// The serial number of the volume mounted at root, read once per root: it
// stays while the program runs, and reading it asks the mount manager, which
// under Wine costs milliseconds each time (the launcher asks once per file).
DWORD SerialOf(const std::wstring& root) {
  static std::mutex lock;
  static std::map<std::wstring, DWORD> known;
  {
    const std::lock_guard guard(lock);
    if (const auto found = known.find(root); found != known.end()) return found->second;
  }
  DWORD serial = 0;
  if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return 0;  // asked again next time
  }
  const std::lock_guard guard(lock);
  known.emplace(root, serial);
  return serial;
}

// The volume that holds folder, asked by any folder on it.
std::optional<TDiskSpace> OfFolder(const std::filesystem::path& folder) {
  ULARGE_INTEGER available{}, size{};
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, &size, nullptr)) return std::nullopt;
  TDiskSpace disk{available.QuadPart, size.QuadPart, 0};
  wchar_t root[MAX_PATH];
  if (::GetVolumePathNameW(folder.c_str(), root, MAX_PATH)) disk.Device = SerialOf(root);
  return disk;
}

}  // namespace

std::optional<TDiskSpace> QueryDiskSpace(const TFileStream& file) {
  std::error_code error;
  const auto folder = std::filesystem::absolute(ToNativePath(file.FileName()), error).parent_path();
  if (error) return std::nullopt;
  return OfFolder(folder);
}

std::optional<TDiskSpace> QueryDiskSpace(std::string_view systemPath) {
  std::error_code error;
  const auto folder = std::filesystem::absolute(ToNativePath(systemPath), error);
  if (error) return std::nullopt;
  return OfFolder(folder);
}

}  // namespace tarn
