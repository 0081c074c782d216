#include <windows.h>

#include <filesystem>

#include "platform/os/DiskSpace.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

// The volume that holds folder, asked by any folder on it.
std::optional<TDiskSpace> OfFolder(const std::filesystem::path& folder) {
  ULARGE_INTEGER available{}, size{};
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, &size, nullptr)) return std::nullopt;
  TDiskSpace disk{available.QuadPart, size.QuadPart, 0};
  wchar_t root[MAX_PATH];
  DWORD serial = 0;
  if (::GetVolumePathNameW(folder.c_str(), root, MAX_PATH) &&
      ::GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    disk.Device = serial;
  }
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
