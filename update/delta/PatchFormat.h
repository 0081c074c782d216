#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Stream.h"

namespace tarn {

// A patch that cannot be what the publisher wrote: a header field out of
// bounds, a frame that does not decode or does not fill its segment.
class EDamagedPatch : public Exception {
 public:
  using Exception::Exception;
};

// A patch is a small header of our own followed by one compressed frame per
// segment. Each frame makes one stretch of the new file with one stretch of
// the old file as its reference; the reference and what the frame makes
// together never span more than the compressor's largest window, so files
// of any size are patched in segments. Numbers are little-endian:
//
//   magic "TARNDLTA", u32 version, u32 segment count, u64 old size,
//   u64 new size, then per segment u32 method, u64 old offset,
//   u64 old length, u64 new length, u64 compressed length; then the frames
//   in segment order.
//
// A difference segment's bytes are u64 control, u64 differences and u64
// extras (the compressed lengths of its three streams), then those three
// .xz streams (see DifferenceControl.h). A copies segment's are u64 control
// and u64 literals, then those two .xz streams (see CopyControl.h).
inline constexpr std::string_view kPatchMagic = "TARNDLTA";
inline constexpr std::uint32_t kPatchVersion = 1;
// The largest window the compressor has (2 GiB): what one segment's
// reference and output may span together.
inline constexpr std::uint64_t kLargestPatchWindow = std::uint64_t{1} << 31;

// How a segment's bytes make its stretch of the new file. Room for more,
// which launchers that do not know them refuse as damaged (and fetch the
// whole copy).
enum class SegmentMethod : std::uint32_t {
  kReference = 0,   // one frame decoded with the old stretch as its reference
  kDifference = 1,  // the old stretch plus differences, and new bytes between
  kCopies = 2,      // copies of the old stretch or of what it made, new bytes between
};

// The most a stream of a difference or copies segment may need to decode:
// its dictionary and the decoder's own state.
inline constexpr std::uint64_t kDifferenceStreamMemory = 16 * 1024 * 1024;
// The head of a difference segment: its three streams' lengths.
inline constexpr std::uint64_t kDifferenceHeadSize = 3 * 8;

// The compressed lengths of a difference segment's streams, in the order the
// streams follow its head.
struct DifferenceHead {
  std::uint64_t Control = 0;
  std::uint64_t Differences = 0;
  std::uint64_t Extras = 0;

  bool operator==(const DifferenceHead&) const = default;
};

// The head of a copies segment: its two streams' lengths.
inline constexpr std::uint64_t kCopiesHeadSize = 2 * 8;

struct CopiesHead {
  std::uint64_t Control = 0;
  std::uint64_t Literals = 0;

  bool operator==(const CopiesHead&) const = default;
};

struct PatchSegment {
  SegmentMethod Method = SegmentMethod::kReference;
  std::uint64_t OldOffset = 0;
  std::uint64_t OldLength = 0;
  std::uint64_t NewLength = 0;
  std::uint64_t CompressedLength = 0;

  bool operator==(const PatchSegment&) const = default;
};

struct PatchHeader {
  std::uint64_t OldSize = 0;
  std::uint64_t NewSize = 0;
  std::vector<PatchSegment> Segments;  // in the new file's order, back to back
};

std::uint64_t PatchHeaderSize(std::size_t segmentCount);

std::string FormatPatchHeader(const PatchHeader& header);

// Reads the header from the start of patch, patchSize bytes long, for an old
// file of oldSize bytes. Everything is checked before it is believed: the
// magic and version, a segment table that fits the patch, every old stretch
// inside the old file and within the window, segments that make exactly the
// new size and frames that fill exactly the rest of the patch. Raises
// EDamagedPatch naming the first fault; EInOutError when the file fails.
PatchHeader ReadPatchHeader(TStream& patch, std::uint64_t patchSize, std::uint64_t oldSize);

std::string FormatDifferenceHead(const DifferenceHead& head);

// Reads a difference segment's head from the patch's position, for a segment
// of segmentLength bytes (at least the head): its streams must fill exactly
// the rest. Raises EDamagedPatch, naming the segment, when they do not.
DifferenceHead ReadDifferenceHead(TStream& patch, std::uint64_t segmentLength,
                                  const std::string& segmentName);

std::string FormatCopiesHead(const CopiesHead& head);

// The same for a copies segment's head.
CopiesHead ReadCopiesHead(TStream& patch, std::uint64_t segmentLength,
                          const std::string& segmentName);

}  // namespace tarn
