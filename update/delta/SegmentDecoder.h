#pragma once

#include <cstdint>
#include <functional>

#include "platform/os/MappedFile.h"
#include "platform/os/Stream.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/PatchInput.h"
#include "update/delta/PatchOutput.h"
#include "update/delta/ZstdHandles.h"

namespace tarn {

// Decodes the segments of a patch straight into the mapped output, each
// with its stretch of the mapped old file as the reference (frames one block
// at a time): no window of its own, so memory stays flat whatever the size.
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
  // A segment of .xz streams (difference or copies), which its decoder reads
  // from the patch by place: the patch input passes over it after.
  using StreamsDecoder = void (*)(TStream& patch, std::uint64_t segmentOffset,
                                  const PatchSegment& segment, std::size_t index,
                                  const TMappedFile& old, TPatchOutput& output,
                                  std::uint64_t newOffset,
                                  const std::function<void(std::uint64_t read)>& progress);
  void DecodeStreams(StreamsDecoder decoder, const PatchSegment& segment, std::size_t index,
                     std::uint64_t newOffset);
  ZstdReference ReferenceFor(const PatchSegment& segment) const;
  void CheckFrameHeader(const PatchSegment& segment, std::size_t index);

  const TMappedFile& old_;
  TPatchInput& input_;
  TPatchOutput& output_;
  std::function<void(std::uint64_t read)> afterBlock_;
  ZstdDecompressor context_;
};

}  // namespace tarn
