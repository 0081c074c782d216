#pragma once

// A bzip2 decoder built for speed: whole blocks at a time, table-driven code
// reading, the block's checksum matched before any of its bytes is handed
// out. It takes exactly the streams bzip2 encoders write (one stream, no
// randomised blocks, complete codes) and raises EBZip2Declined for anything
// else, so that libbz2 can decide what the data is and name the fault.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/os/Stream.h"
#include "update/bzip2/BZip2BitReader.h"
#include "update/bzip2/BZip2BlockSort.h"

namespace tarn {

struct TBlockTables;

class TBZip2Decoder : public TStream {
 public:
  // Source is read from its current position and stays the caller's.
  TBZip2Decoder(TStream& source, std::function<void()> onProgress);

  // Fewer than count only at the verified end of the stream.
  std::size_t Read(void* buffer, std::size_t count) override;
  // Always raises "Invalid stream operation".
  std::size_t Write(const void* buffer, std::size_t count) override;
  // Only tells the position.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

 private:
  bool DecodeNextBlock();
  void ReadStreamHeader();
  void DecodeBlock();
  int DecodeSymbols(const TBlockTables& tables);
  void UndoRunLengths(int size);

  TBZip2BitReader reader_;
  std::function<void()> onProgress_;
  int maxBlockSize_ = 0;  // 0 until the stream header is read
  std::unique_ptr<std::uint32_t[]> links_;
  TBlockSortUndo blockSort_;
  std::vector<std::uint8_t> sorted_;  // the block as it was before the sort
  std::vector<std::uint8_t> output_;
  std::size_t outputSize_ = 0;
  std::size_t outputNext_ = 0;
  std::uint32_t streamCrc_ = 0;
  bool ended_ = false;
  std::int64_t delivered_ = 0;
};

}  // namespace tarn
