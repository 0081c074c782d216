/*
 * Turns what stat reports about a file into a FileStamp that can be compared field by field.
 */
#include "tools/publisher/FileStamp.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace tarn::publish {
namespace {

std::int64_t Nanoseconds(const timespec& time) {
  // Widened before multiplying, so the product is computed in 64 bits: 5 s and 20 ns give
  // 5000000020.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

FileStamp StampOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot examine " + path.string());
  }
  return FileStamp{static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim),
                   Nanoseconds(info.st_ctim), static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace tarn::publish
