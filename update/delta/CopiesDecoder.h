#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/os/MappedFile.h"
#include "platform/os/Stream.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/PatchOutput.h"

namespace tarn {

// Makes one copies segment's stretch of the new file: its two streams are
// read side by side from the patch, new bytes decoded and copies made
// straight into the mapped output. Memory stays at the streams'
// dictionaries whatever the size. progress is told the compressed bytes of
// the segment read so far, every MiB of output or so. Raises EDamagedPatch
// when a copy starts outside what is there to copy from or reaches past the
// segment, or when the streams do not end together with the segment.
void DecodeCopiesSegment(TStream& patch, std::uint64_t segmentOffset, const PatchSegment& segment,
                         std::size_t index, const TMappedFile& old, TPatchOutput& output,
                         std::uint64_t newOffset,
                         const std::function<void(std::uint64_t read)>& progress);

}  // namespace tarn
