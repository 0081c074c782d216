#pragma once

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/Stream.h"

namespace tarn {

// One .xz stream inside a patch, read from its own place in the patch file
// (the streams of a difference segment are read side by side) and decoded
// straight into whatever the caller hands it. Every fault is EDamagedPatch
// naming the stream: a stream that needs more memory than a difference
// segment may take, a damaged one, one that ends before or after what the
// control stream asks of it, or bytes after its end.
class TXzStreamReader {
 public:
  TXzStreamReader(TStream& patch, std::uint64_t offset, std::uint64_t length, std::string name);
  ~TXzStreamReader();
  TXzStreamReader(const TXzStreamReader&) = delete;
  TXzStreamReader& operator=(const TXzStreamReader&) = delete;

  // Exactly size decoded bytes into out.
  void Read(std::uint8_t* out, std::size_t size);
  // Up to size bytes; fewer only at the stream's end.
  std::size_t ReadSome(std::uint8_t* out, std::size_t size);
  // Raises unless the stream ends here and fills its length exactly.
  void ExpectEnd();
  // Compressed bytes read so far.
  std::uint64_t Consumed() const { return consumed_; }

 private:
  void Refill();
  // Decodes into the stream's next_out/avail_out; true at the stream's end.
  bool Decode();
  [[noreturn]] void Damaged(const std::string& fault) const;

  TStream& patch_;
  std::uint64_t offset_;
  std::uint64_t length_;
  std::string name_;
  std::uint64_t consumed_ = 0;
  std::vector<std::uint8_t> input_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool ended_ = false;
};

}  // namespace tarn
