/*
 * Sends each segment to the decoder for its method: a reference frame is decoded here piece by
 * piece, the other two kinds by their stream decoders. All segments share one patch input, so
 * Decode must be called in the patch's order, and each path that succeeds leaves the input at the
 * start of the next segment. Faults found here name the segment, counted from one.
 */
#include "update/delta/SegmentDecoder.h"

#include <string>

#include "update/delta/CopiesDecoder.h"
#include "update/delta/DifferenceDecoder.h"

namespace tarn {
namespace {

std::string Named(std::size_t index, const std::string& fault) {
  return "patch segment " + std::to_string(index + 1) + ": " + fault;
}

void Check(std::size_t result, std::size_t index) {
  if (ZSTD_isError(result)) throw EDamagedPatch(Named(index, ZSTD_getErrorName(result)));
}

}  // namespace

TSegmentDecoder::TSegmentDecoder(const TMappedFile& old, TPatchInput& input, TPatchOutput& output,
                                 std::function<void(std::uint64_t read)> afterBlock)
    : old_(old),
      input_(input),
      output_(output),
      afterBlock_(std::move(afterBlock)),
      context_(ZSTD_createDCtx()) {
  if (!context_) throw std::bad_alloc();
}

// By address and as raw content: a dictionary would be copied, and an old
// file that happens to begin like one would be parsed as one.
ZstdReference TSegmentDecoder::ReferenceFor(const PatchSegment& segment) const {
  if (segment.OldLength == 0) return nullptr;
  ZstdReference reference(ZSTD_createDDict_advanced(
      old_.Data() + segment.OldOffset, static_cast<std::size_t>(segment.OldLength), ZSTD_dlm_byRef,
      ZSTD_dct_rawContent, ZSTD_defaultCMem));
  if (!reference) throw std::bad_alloc();
  return reference;
}

// The block decoder takes whatever window a frame claims, since it writes
// into our output; the checks here keep frames to what the publisher makes.
void TSegmentDecoder::CheckFrameHeader(const PatchSegment& segment, std::size_t index) {
  ZSTD_frameHeader header{};
  // Peeked, not taken, because the decoding loop must see the header again. Capped at the
  // segment's length, since a short last frame may have fewer bytes left than the largest header.
  const std::size_t peek =
      std::min<std::uint64_t>(ZSTD_FRAMEHEADERSIZE_MAX, segment.CompressedLength);
  const std::size_t result = ZSTD_getFrameHeader(&header, input_.Peek(peek), peek);
  // zstd answers 0 for a whole header, an error code, or the number of bytes it would need; that
  // last case means the segment is too short for its header.
  Check(result, index);
  if (result != 0) throw EDamagedPatch(Named(index, "frame header cut short"));
  if (header.frameType != ZSTD_frame) throw EDamagedPatch(Named(index, "not an ordinary frame"));
  if (header.windowSize > kLargestPatchWindow) {
    throw EDamagedPatch(Named(index, "window larger than 2 GiB"));
  }
  // A frame may leave its size out; DecodeReference still compares what was made with the segment.
  if (header.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN &&
      header.frameContentSize != segment.NewLength) {
    throw EDamagedPatch(Named(index, "frame size differs from the segment's"));
  }
}

void TSegmentDecoder::Decode(const PatchSegment& segment, std::size_t index,
                             std::uint64_t newOffset) {
  switch (segment.Method) {
    case SegmentMethod::kReference:
      return DecodeReference(segment, index, newOffset);
    case SegmentMethod::kDifference:
      return DecodeStreams(DecodeDifferenceSegment, segment, index, newOffset);
    case SegmentMethod::kCopies:
      return DecodeStreams(DecodeCopiesSegment, segment, index, newOffset);
  }
  throw EDamagedPatch(Named(index, "of an unknown kind"));
}

void TSegmentDecoder::DecodeStreams(StreamsDecoder decoder, const PatchSegment& segment,
                                    std::size_t index, std::uint64_t newOffset) {
  // The decoder counts from the segment's start, afterBlock_ from the patch's: with start 1000, a
  // report of 200 is passed on as 1200.
  const std::uint64_t start = input_.Consumed();
  decoder(input_.Patch(), start, segment, index, old_, output_, newOffset,
          [&](std::uint64_t read) { afterBlock_(start + read); });
  input_.Skip(segment.CompressedLength);
}

void TSegmentDecoder::DecodeReference(const PatchSegment& segment, std::size_t index,
                                      std::uint64_t newOffset) {
  CheckFrameHeader(segment, index);
  const ZstdReference reference = ReferenceFor(segment);
  // Restarts the shared context for this frame; a null reference means none. The context uses
  // reference without owning it, so it has to live until the loop ends.
  Check(ZSTD_decompressBegin_usingDDict(context_.get(), reference.get()), index);
  std::uint8_t* const target = output_.Data() + newOffset;
  std::uint64_t made = 0;
  std::uint64_t left = segment.CompressedLength;
  // zstd names the exact size of its next piece, and 0 once the frame is complete. Testing it
  // against left before Take keeps a frame from eating into the next segment.
  while (const std::size_t wanted = ZSTD_nextSrcSizeToDecompress(context_.get())) {
    if (wanted > left) throw EDamagedPatch(Named(index, "frame runs past its segment"));
    const std::uint8_t* block = input_.Take(wanted);
    left -= wanted;
    // Earlier output doubles as the window, so pieces must land back to back. The room passed
    // shrinks as made grows, which stops a frame from writing past its segment. Headers yield 0
    // bytes.
    const std::size_t got =
        ZSTD_decompressContinue(context_.get(), target + made,
                                static_cast<std::size_t>(segment.NewLength - made), block, wanted);
    Check(got, index);
    made += got;
    output_.Reached(newOffset + made);
    afterBlock_(input_.Consumed());
  }
  if (left != 0) throw EDamagedPatch(Named(index, "bytes after the frame"));
  if (made != segment.NewLength) throw EDamagedPatch(Named(index, "frame ends early"));
}

}  // namespace tarn
