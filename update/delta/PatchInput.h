#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/Stream.h"

namespace tarn {

// The frames of a patch, read through one buffer and handed out in the
// pieces the decoder asks for, so that a frame of many small blocks costs
// no system call per block.
class TPatchInput {
 public:
  explicit TPatchInput(TStream& patch);

  // The next size bytes, valid until the next call. size is at most a
  // compressed block; raises EDamagedPatch when the patch ends first.
  const std::uint8_t* Take(std::size_t size);
  // The same bytes without consuming them.
  const std::uint8_t* Peek(std::size_t size);
  // Bytes of the patch consumed so far, the header included.
  std::uint64_t Consumed() const { return consumed_; }
  // Passes over size bytes that were read some other way: the patch is
  // read on from consumed plus size, whatever its position now.
  void Skip(std::uint64_t size);
  TStream& Patch() { return patch_; }

 private:
  void Fill(std::size_t size);

  TStream& patch_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;
};

}  // namespace tarn
