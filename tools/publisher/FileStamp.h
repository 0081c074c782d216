#pragma once

#include <cstdint>
#include <filesystem>

namespace tarn::publish {

// What tells a file's content apart from its last publish without reading
// it: any write, replacement or copy over it changes one of these.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file path leads to (symbolic links followed); raises
// std::system_error naming the file.
FileStamp StampOf(const std::filesystem::path& path);

}  // namespace tarn::publish
