#include <windows.h>

#include <filesystem>

#include "platform/os/DiskSpace.h"
#include "platform/os/Paths.h"

namespace tarn {

std::optional<TDiskSpace> DiskSpaceOf(const TFileStream& file) {
  // The volume is asked by a folder on it: the file's own.
  std::error_code error;
  const auto folder = std::filesystem::absolute(ToNativePath(file.FileName()), error).parent_path();
  if (error) return std::nullopt;
  ULARGE_INTEGER available{}, size{};
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, &size, nullptr)) return std::nullopt;
  return TDiskSpace{size.QuadPart, available.QuadPart};
}

}  // namespace tarn
