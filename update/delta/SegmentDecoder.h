#pragma once

#include <cstdint>
#include <functional>

#include "platform/os/MappedFile.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/PatchInput.h"
#include "update/delta/PatchOutput.h"
#include "update/delta/ZstdHandles.h"

namespace tarn {

// Decodes the frames of a patch one block at a time straight into the
// mapped output, each with its stretch of the mapped old file as the
// reference: no window of its own, so memory stays flat whatever the size.
class TSegmentDecoder {
 public:
  // afterBlock is told the bytes of the patch read so far.
  TSegmentDecoder(const TMappedFile& old, TPatchInput& input, TPatchOutput& output,
                  std::function<void(std::uint64_t read)> afterBlock);

  // Decodes the next segment, number index, whose output starts at
  // newOffset. Raises EDamagedPatch unless its bytes make exactly its
  // segment's new length from exactly its compressed length (for a
  // reference segment: one ordinary frame).
  void Decode(const PatchSegment& segment, std::size_t index, std::uint64_t newOffset);

 private:
  void DecodeReference(const PatchSegment& segment, std::size_t index, std::uint64_t newOffset);
  void DecodeDifference(const PatchSegment& segment, std::size_t index, std::uint64_t newOffset);
  ZstdReference ReferenceFor(const PatchSegment& segment) const;
  void CheckFrameHeader(const PatchSegment& segment, std::size_t index);

  const TMappedFile& old_;
  TPatchInput& input_;
  TPatchOutput& output_;
  std::function<void(std::uint64_t read)> afterBlock_;
  ZstdDecompressor context_;
};

}  // namespace tarn
