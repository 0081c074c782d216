#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/os/Stream.h"
#include "update/delta/PatchFormat.h"

namespace tarn {

struct PatchOptions {
  int Level = 0;  // 0: kDefaultPatchLevel
  // What one segment's reference and output may span together; files whose
  // old and new sizes add up to more are patched in segments. Smaller only
  // in tests.
  std::uint64_t SegmentSpan = kLargestPatchWindow;
  // Which kind of segment is made: by default a reference segment, and then
  // where that is small, copies too, and where it is not, differences; the
  // smaller kept. Differences need a build that can find them
  // (CanFindDifferences) and an old stretch of at most
  // kLargestDifferenceReference bytes; without, or where no copies can be
  // found, a segment is made as a reference segment.
  enum class Kind { kSmaller, kReference, kDifference, kCopies } Segments = Kind::kSmaller;
};

// The largest reference a difference segment is searched in: the search
// holds four bytes a byte of it.
inline constexpr std::uint64_t kLargestDifferenceReference = std::uint64_t{1} << 30;

// The compression level patches are made with by default: see PatchMaker.cpp.
extern const int kDefaultPatchLevel;

// How a new file of newSize bytes is cut into segments against an old file
// of oldSize bytes (compressed lengths left 0): one segment with the whole
// old file when both fit the span together; else pieces of at most half
// the span, each with the stretch of the old file at the same relative
// place as its reference, as long as the rest of the span.
std::vector<PatchSegment> PlanSegments(std::uint64_t oldSize, std::uint64_t newSize,
                                       std::uint64_t span);

// Writes a patch that turns oldBytes into newBytes at the start of patch,
// which must be empty and seekable; returns its size.
std::uint64_t MakePatch(std::span<const std::uint8_t> oldBytes,
                        std::span<const std::uint8_t> newBytes, TStream& patch,
                        const PatchOptions& options = {});

// The same for two files, both mapped, written to a new file at patchPath.
std::uint64_t MakePatchFile(std::string_view oldPath, std::string_view newPath,
                            std::string_view patchPath, const PatchOptions& options = {});

}  // namespace tarn
