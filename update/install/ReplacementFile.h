#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/FileStream.h"

namespace tarn {

// New content for a file, written to a temporary file beside it and put in
// place by Commit in one rename: until then the file stays exactly as it was
// (or absent), and a failed write leaves nothing behind.
class TReplacementFile {
 public:
  // Raises EFCreateError naming targetPath when the directory takes no file.
  explicit TReplacementFile(std::string_view targetPath);
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  TStream& Stream() { return *stream_; }

  // The replaced file's permission bits carry over. A new file gets the
  // default bits, with execute permission when it starts like a program.
  // Raises EFCreateError naming the target when the rename fails.
  void Commit();

 private:
  void CreateTemporary();

  std::string targetName_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::optional<TFileStream> stream_;
  bool committed_ = false;
};

}  // namespace tarn
