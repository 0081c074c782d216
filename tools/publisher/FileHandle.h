#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

namespace tarn::publish {

// One open file descriptor, closed when the object goes. Failures raise
// std::system_error naming the file.
class FileHandle {
 public:
  static FileHandle OpenForReading(const std::filesystem::path& path);
  // Created, or truncated when present; never through a symbolic link.
  static FileHandle Create(const std::filesystem::path& path);

  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  // Up to buffer.size() bytes; 0 at the end of the file.
  std::size_t Read(std::span<char> buffer);
  void WriteAll(std::string_view data);
  // Closes now and reports what a deferred write failure left to report.
  void Close();

 private:
  FileHandle(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace tarn::publish
