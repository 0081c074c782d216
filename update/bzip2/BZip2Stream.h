#pragma once

// Read-only bzip2 decompression over any of our streams, on libbz2.

#include <bzlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/Errors.h"
#include "platform/os/Stream.h"

namespace tarn {

class EBZip2Error : public Exception {
 public:
  using Exception::Exception;
};

class EBZCompressionError : public EBZip2Error {
 public:
  using EBZip2Error::EBZip2Error;
};

class EBZDecompressionError : public EBZip2Error {
 public:
  using EBZip2Error::EBZip2Error;
};

// The library's result code as the errors above show it: "error -4".
std::string BZip2ErrorText(int code);

// A notification that names its sender.
using TNotifyEvent = std::function<void(TStream* sender)>;

class TCustomBZip2Stream : public TStream {
 public:
  static constexpr std::size_t kInputBufferSize = 65536;

  TNotifyEvent OnProgress;

 protected:
  // Source stays open and owned by the caller.
  explicit TCustomBZip2Stream(TStream& source);

  virtual void Progress(TStream* sender);

  TStream& Source;
  std::int64_t SourcePosition;
  bz_stream BZRec{};
  std::array<char, kInputBufferSize> InputBuffer;
};

// Delivers the decompressed bytes of one bzip2 stream read from Source, which
// is positioned where the compressed data begins. Position is the count of
// bytes delivered; only the rewind and forward moves are possible.
class TBZDecompressionStream : public TCustomBZip2Stream {
 public:
  explicit TBZDecompressionStream(TStream& source);
  ~TBZDecompressionStream() override;

  // Fewer than count only when Source has run out; 0 from then on.
  std::size_t Read(void* buffer, std::size_t count) override;
  // Always raises "Invalid stream operation".
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  // The decompressor has met the stream's end marker. A Read that returns
  // short without it means Source ended early.
  bool EndOfStreamReached() const { return endReached_; }

 private:
  void Rewind();
  void SkipForward(std::int64_t distance);
  std::size_t ReadChunk(char* buffer, unsigned count);
  bool LoadInput();
  void StartDecompressor();
  std::int64_t OutputTotal() const;

  bool endReached_ = false;
};

}  // namespace tarn
