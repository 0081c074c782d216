/*
 * Counts the bytes written for one segment and passes the count on in batches, as an offset in the
 * whole new file.
 */
#include "update/delta/SegmentStretch.h"

#include <utility>

namespace tarn {

// progress is kept by reference and must outlive this object.
TSegmentStretch::TSegmentStretch(const PatchSegment& segment, const TMappedFile& old,
                                 TPatchOutput& output, std::uint64_t newOffset,
                                 const std::function<void(std::uint64_t read)>& progress,
                                 std::function<std::uint64_t()> read)
    : old_(old.Data() + segment.OldOffset),
      oldLength_(segment.OldLength),
      newLength_(segment.NewLength),
      output_(output),
      newOffset_(newOffset),
      target_(output.Data() + newOffset),
      progress_(progress),
      read_(std::move(read)) {}

// Two writes of 600 KiB report once, at 1200; a remainder below kPiece waits for an explicit
// Report.
void TSegmentStretch::Wrote(std::uint64_t count) {
  made_ += count;
  if (made_ - reported_ >= kPiece) Report();
}

void TSegmentStretch::Report() {
  reported_ = made_;
  output_.Reached(newOffset_ + made_);
  progress_(read_());
}

}  // namespace tarn
