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
  TSegmentDecoder(const TMappedFile& old, TPatchInput& input, TPatchOutput& output,
                  std::function<void()> afterBlock);

  // Decodes the next frame as segment number index, whose output starts at
  // newOffset. Raises EDamagedPatch unless the frame is one ordinary frame
  // that fills exactly its segment's new length from exactly its
  // compressed length.
  void Decode(const PatchSegment& segment, std::size_t index, std::uint64_t newOffset);

 private:
  ZstdReference ReferenceFor(const PatchSegment& segment) const;
  void CheckFrameHeader(const PatchSegment& segment, std::size_t index);

  const TMappedFile& old_;
  TPatchInput& input_;
  TPatchOutput& output_;
  std::function<void()> afterBlock_;
  ZstdDecompressor context_;
};

}  // namespace tarn
