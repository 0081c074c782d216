/*
 * Works out the free space of a pretend disk of a given size by subtracting the bytes of the
 * regular files below a folder.
 */
#include "tests/common/SmallDisk.h"

namespace tarn::test {

std::uint64_t BytesBelow(const std::filesystem::path& folder) {
  std::uint64_t used = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      const auto size = it->file_size(sizeError);
      if (!sizeError) used += size;
    }
  }
  return used;
}

std::optional<TDiskSpace> SimulatedDisk(const std::filesystem::path& folder, std::uint64_t size) {
  const std::uint64_t used = BytesBelow(folder);
  // Held at 0 so that the unsigned subtraction cannot wrap: 30 used of 100 leaves 70, 120 used
  // leaves 0.
  return TDiskSpace{used < size ? size - used : 0, size, 1};
}

}  // namespace tarn::test
