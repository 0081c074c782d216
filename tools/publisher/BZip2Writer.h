#pragma once

#include <bzlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/Sha256File.h"
#include "tools/publisher/FileHandle.h"

namespace tarn::publish {

// Writes one bzip2 stream (block size 9) into a new file: the launcher
// extracts exactly one stream per file, so a file is never split or appended.
class BZip2Writer {
 public:
  explicit BZip2Writer(const std::filesystem::path& target);
  ~BZip2Writer();
  BZip2Writer(const BZip2Writer&) = delete;
  BZip2Writer& operator=(const BZip2Writer&) = delete;

  void Write(std::string_view data);
  // Ends the stream and closes the file; returns the compressed size.
  std::uint64_t Finish();
  // The SHA-256 of every byte written, lowercase hexadecimal; after Finish.
  std::string WrittenSha256();

 private:
  // Runs the compressor with action until it wants more input (or, when
  // finishing, until the stream has ended), writing whatever it produced.
  void Pump(int action);

  FileHandle file_;
  bz_stream stream_{};
  std::vector<char> output_;
  std::uint64_t written_ = 0;
  Sha256Hasher writtenDigest_;
};

}  // namespace tarn::publish
