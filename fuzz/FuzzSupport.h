#pragma once

// What the fuzz targets share: the entry point libFuzzer calls, a broken
// expectation as a crash, and outside input as a file or a stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tarn::fuzz {

// Ends the process with the broken expectation named, so that the fuzzer
// keeps the input.
void Expect(bool holds, std::string_view what);

// One file in memory, rewritten for every input, reached by a path like any
// other file: no disk is touched however many inputs run.
class TMemoryFile {
 public:
  TMemoryFile();
  ~TMemoryFile();
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  void Replace(std::string_view content);
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// A read-only stream over bytes that stay with the caller.
class TMemoryStream : public TStream {
 public:
  explicit TMemoryStream(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

 private:
  std::string_view bytes_;
  std::int64_t position_ = 0;
};

// The input cut at every LF, each piece keeping its LF.
std::vector<std::string_view> LinesOf(std::string_view text);

}  // namespace tarn::fuzz
