/*
 * Rebuilds one segment of the new file from steps that each place literal bytes and then copy from
 * the old stretch or from the segment's own output. The head gives the lengths of the two
 * compressed streams that follow it, one holding the steps and the other the literals. Both kinds
 * of bytes go to the stretch's next free position, so the output grows strictly in order. Counts
 * and moves are checked against what is left or available before they are used, and a bad one
 * raises EDamagedPatch.
 */
#include "update/delta/CopiesDecoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "update/delta/ControlReader.h"
#include "update/delta/CopyControl.h"
#include "update/delta/SegmentStretch.h"
#include "update/delta/XzStreamReader.h"

namespace tarn {
namespace {

std::string SegmentName(std::size_t index) { return "segment " + std::to_string(index + 1); }

CopiesHead ReadHead(TStream& patch, std::uint64_t offset, const PatchSegment& segment,
                    const std::string& name) {
  patch.SetPosition(static_cast<std::int64_t>(offset));
  return ReadCopiesHead(patch, segment.CompressedLength, name);
}

// The numbers must be read in the order PutCopyStep writes them, hence one statement for each.
CopyStep ReadStep(TControlReader& control) {
  CopyStep step;
  step.Literals = control.Number();
  step.Move = control.Move();
  step.Copied = control.Number();
  return step;
}

class CopiesSegmentDecoder {
 public:
  CopiesSegmentDecoder(TStream& patch, std::uint64_t offset, const PatchSegment& segment,
                       std::size_t index, const TMappedFile& old, TPatchOutput& output,
                       std::uint64_t newOffset, const std::function<void(std::uint64_t)>& progress)
      : name_(SegmentName(index)),
        head_(ReadHead(patch, offset, segment, name_)),
        control_(patch, offset + kCopiesHeadSize, head_.Control, name_ + " control"),
        literals_(patch, offset + kCopiesHeadSize + head_.Control, head_.Literals,
                  name_ + " literals"),
        steps_(control_, name_),
        stretch_(segment, old, output, newOffset, progress,
                 [this] { return kCopiesHeadSize + control_.Consumed() + literals_.Consumed(); }) {}

  void Decode() {
    while (stretch_.Left() > 0) {
      if (steps_.AtEnd()) Damaged("control stream ends before the segment is made");
      const CopyStep step = ReadStep(steps_);
      // Every step makes something: a small stream cannot keep the decoder
      // busy without making anything.
      if (step.Literals == 0 && step.Copied == 0) Damaged("a step that makes nothing");
      TakeLiterals(step.Literals);
      Copy(step.Move, step.Copied);
    }
    // Reaching the full size is not enough: leftover steps or literals mean that the streams and
    // the segment disagree.
    if (!steps_.AtEnd()) Damaged("control stream longer than the segment");
    control_.ExpectEnd();
    literals_.ExpectEnd();
    stretch_.Report();
  }

 private:
  void TakeLiterals(std::uint64_t count) {
    if (count > stretch_.Left()) Damaged("a step reaches past the segment");
    while (count > 0) {
      const auto piece = static_cast<std::size_t>(std::min(count, TSegmentStretch::kPiece));
      literals_.Read(stretch_.Next(), piece);
      count -= piece;
      stretch_.Wrote(piece);
    }
  }

  // From the old stretch, then on into what this segment made; a copy that
  // overlaps what it makes repeats the bytes before it.
  void Copy(std::int64_t move, std::uint64_t count) {
    const std::uint64_t oldLength = stretch_.OldLength();
    const std::uint64_t available = oldLength + stretch_.Made();
    const auto at = static_cast<std::int64_t>(place_);
    if (move < -at || move > static_cast<std::int64_t>(available - place_)) {
      Damaged("a step moves outside what there is to copy from");
    }
    // The move counts even when nothing is copied, so it is applied before the return for a zero
    // count.
    place_ = static_cast<std::uint64_t>(at + move);
    if (count == 0) return;
    // This also keeps distance below at 1 or more, so the division by it is defined.
    if (place_ == available) Damaged("a copy starts after what there is to copy from");
    if (count > stretch_.Left()) Damaged("a step reaches past the segment");
    while (count > 0 && place_ < oldLength) {
      const std::uint64_t piece = std::min({count, oldLength - place_, TSegmentStretch::kPiece});
      Put(stretch_.Old() + place_, piece);
      count -= piece;
    }
    if (count == 0) return;
    // What is made from start on repeats every distance bytes, so each piece
    // may read from as many whole distances back as have been made: a copy
    // of one byte's run goes as fast as a long one.
    const std::uint64_t start = place_ - oldLength;
    const std::uint64_t distance = stretch_.Made() - start;
    while (count > 0) {
      // With 10 bytes made and start 9, distance is 1 and the pieces are 1, 2, 4, 8 bytes,
      // doubling until kPiece or count limits them. No piece is longer than back, so memcpy never
      // gets overlapping ranges here.
      const std::uint64_t back = (stretch_.Made() - start) / distance * distance;
      const std::uint64_t piece = std::min({count, back, TSegmentStretch::kPiece});
      Put(stretch_.Next() - back, piece);
      count -= piece;
    }
  }

  void Put(const std::uint8_t* from, std::uint64_t piece) {
    std::memcpy(stretch_.Next(), from, static_cast<std::size_t>(piece));
    place_ += piece;
    stretch_.Wrote(piece);
  }

  [[noreturn]] void Damaged(const std::string& fault) const {
    throw EDamagedPatch("patch " + name_ + ": " + fault);
  }

  // Members are built in this order: the head's lengths place the two streams, and the progress
  // function given to stretch_ reads both of them.
  std::string name_;
  CopiesHead head_;
  TXzStreamReader control_;
  TXzStreamReader literals_;
  TControlReader steps_;
  TSegmentStretch stretch_;
  // Never past the old length plus the bytes made, so the subtractions in Copy cannot wrap.
  std::uint64_t place_ = 0;
};

}  // namespace

void DecodeCopiesSegment(TStream& patch, std::uint64_t segmentOffset, const PatchSegment& segment,
                         std::size_t index, const TMappedFile& old, TPatchOutput& output,
                         std::uint64_t newOffset,
                         const std::function<void(std::uint64_t read)>& progress) {
  CopiesSegmentDecoder(patch, segmentOffset, segment, index, old, output, newOffset, progress)
      .Decode();
}

}  // namespace tarn
