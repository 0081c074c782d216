#pragma once

#include <optional>
#include <string>

#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"

namespace tarn {

// The compressed file, opened for reading and deleted once released, however
// the extraction ends: a routine that consumes a temporary file removes it.
class TConsumedSource {
 public:
  explicit TConsumedSource(const std::string& path)
      : path_(path), stream_(std::in_place, path, TFileMode::fmOpenRead) {}
  ~TConsumedSource() {
    stream_.reset();
    DeleteFile(path_);
    NoteGone(ToNativePath(path_));
  }
  TConsumedSource(const TConsumedSource&) = delete;
  TConsumedSource& operator=(const TConsumedSource&) = delete;

  TStream& Stream() { return *stream_; }

 private:
  std::string path_;
  std::optional<TFileStream> stream_;
};

}  // namespace tarn
