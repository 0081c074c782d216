#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "tools/publisher/FileStamp.h"

namespace tarn::publish {

// What the last publish into an output directory wrote for one entry path.
struct PublishedFile {
  FileStamp stamp;  // of the game file when it was read
  std::string digest;
  std::string sha256;  // empty when an older publisher wrote the state
  std::uint64_t compressedSize = 0;
  // SHA-256 of the compressed copy as written, to notice a copy damaged
  // since; empty when an older publisher wrote the state.
  std::string copySha256;

  bool operator==(const PublishedFile&) const = default;
};

// By entry path ("\" between levels).
using PublishState = std::map<std::string, PublishedFile>;

struct SavedState {
  PublishState files;
  std::uint64_t serial = 0;  // of the last publish; 0 before the first
};

// Empty when the file is missing or not in the expected form: then every
// file is compressed again, which costs time but never correctness.
SavedState LoadState(const std::filesystem::path& file);
std::string FormatState(const PublishState& files, std::uint64_t serial);

}  // namespace tarn::publish
