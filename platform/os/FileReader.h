#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// A regular file opened to be read once from start to end, with the
// system's hint for sequential reading.
class TFileReader {
 public:
  // A path that cannot be opened as a regular file (missing, a folder, a
  // pipe, no permission) leaves the reader closed, with the reason in Error.
  // A named pipe in the way cannot stall the open.
  explicit TFileReader(std::string_view systemPath);
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  bool IsOpen() const { return handle_ != kNoHandle; }
  int Error() const { return error_; }          // the system's code: why it is closed
  std::uint64_t Size() const { return size_; }  // at opening

  // Up to count bytes, 0 at the end; raises EInOutError on a failed read.
  std::size_t ReadSome(void* buffer, std::size_t count);

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

// The whole content of a regular file; nothing when it cannot be opened or
// read, with the system's code in errorCode.
std::optional<std::string> ReadWholeFile(std::string_view systemPath, int& errorCode);

// Writes content to a new file beside target (readable by this user only),
// puts it on the disk and renames it over target, so that a crash leaves
// either the old file or the new one whole. 0, or the system's error code.
int ReplaceWholeFile(std::string_view targetPath, std::string_view content);

}  // namespace tarn
