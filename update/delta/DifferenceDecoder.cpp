/*
 * Rebuilds one segment of the new file by steps that add stored differences to old bytes, insert
 * extra bytes and then move the place in the old stretch. Three compressed streams lie one after
 * another behind the head, which gives their lengths: the steps, the differences and the extras.
 * The steps say how much to draw from the other two, and oldAt_ carries the old place from one
 * step to the next. All three streams must end together with the segment, or EDamagedPatch is
 * raised.
 */
#include "update/delta/DifferenceDecoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "update/delta/ControlReader.h"
#include "update/delta/DifferenceControl.h"
#include "update/delta/SegmentStretch.h"
#include "update/delta/XzStreamReader.h"

namespace tarn {
namespace {

// Segments count from 0 in the code but from 1 in messages: index 0 becomes "segment 1".
std::string SegmentName(std::size_t index) { return "segment " + std::to_string(index + 1); }

// The order of the reads is the order in which PutStep writes the numbers.
DifferenceStep ReadStep(TControlReader& control) {
  DifferenceStep step;
  step.Added = control.Number();
  step.Taken = control.Number();
  step.Move = control.Move();
  return step;
}

DifferenceHead ReadHead(TStream& patch, std::uint64_t offset, const PatchSegment& segment,
                        const std::string& name) {
  patch.SetPosition(static_cast<std::int64_t>(offset));
  return ReadDifferenceHead(patch, segment.CompressedLength, name);
}

class DifferenceSegmentDecoder {
 public:
  DifferenceSegmentDecoder(TStream& patch, std::uint64_t offset, const PatchSegment& segment,
                           std::size_t index, const TMappedFile& old, TPatchOutput& output,
                           std::uint64_t newOffset,
                           const std::function<void(std::uint64_t)>& progress)
      : name_(SegmentName(index)),
        head_(ReadHead(patch, offset, segment, name_)),
        control_(patch, offset + kDifferenceHeadSize, head_.Control, name_ + " control"),
        differences_(patch, offset + kDifferenceHeadSize + head_.Control, head_.Differences,
                     name_ + " differences"),
        extras_(patch, offset + kDifferenceHeadSize + head_.Control + head_.Differences,
                head_.Extras, name_ + " extras"),
        steps_(control_, name_),
        stretch_(segment, old, output, newOffset, progress, [this] {
          return kDifferenceHeadSize + control_.Consumed() + differences_.Consumed() +
                 extras_.Consumed();
        }) {}

  void Decode() {
    for (bool first = true; stretch_.Left() > 0; first = false) {
      if (steps_.AtEnd()) Damaged("control stream ends before the segment is made");
      // From old place 0, a step of Added 100, Taken 20 and Move -30 makes 120 bytes and leaves
      // the old place at 70.
      const DifferenceStep step = ReadStep(steps_);
      // Only the first step may be a bare move: any other one would let a
      // small stream keep the decoder busy without making anything.
      if (!first && step.Added == 0 && step.Taken == 0) Damaged("a step that makes nothing");
      Add(step.Added);
      Take(step.Taken);
      Move(step.Move);
    }
    if (!steps_.AtEnd()) Damaged("control stream longer than the segment");
    control_.ExpectEnd();
    differences_.ExpectEnd();
    extras_.ExpectEnd();
    stretch_.Report();
  }

 private:
  void Add(std::uint64_t count) {
    // oldAt_ never exceeds the old length, so the subtraction cannot wrap. Checking both limits
    // first keeps the loop inside the old and the new stretch.
    if (count > stretch_.Left() || count > stretch_.OldLength() - oldAt_) {
      Damaged("a step reaches past the segment or the old stretch");
    }
    while (count > 0) {
      const auto piece = static_cast<std::size_t>(std::min(count, TSegmentStretch::kPiece));
      std::uint8_t* out = stretch_.Next();
      // The differences are decoded into the output itself and the old bytes added in place,
      // modulo 256: a difference of 250 and an old byte of 10 give 4.
      differences_.Read(out, piece);
      const std::uint8_t* from = stretch_.Old() + oldAt_;
      for (std::size_t i = 0; i < piece; ++i) out[i] = static_cast<std::uint8_t>(out[i] + from[i]);
      oldAt_ += piece;
      count -= piece;
      stretch_.Wrote(piece);
    }
  }

  // Extras have no counterpart in the old stretch, so oldAt_ stays where it is.
  void Take(std::uint64_t count) {
    if (count > stretch_.Left()) Damaged("a step reaches past the segment");
    while (count > 0) {
      const auto piece = static_cast<std::size_t>(std::min(count, TSegmentStretch::kPiece));
      extras_.Read(stretch_.Next(), piece);
      count -= piece;
      stretch_.Wrote(piece);
    }
  }

  void Move(std::int64_t move) {
    const auto behind = static_cast<std::int64_t>(oldAt_);
    const auto ahead = static_cast<std::int64_t>(stretch_.OldLength() - oldAt_);
    // Landing exactly on the old length is allowed; from there the next step can add nothing and
    // has to take extras.
    if (move < -behind || move > ahead) Damaged("a step moves outside the old stretch");
    oldAt_ = static_cast<std::uint64_t>(behind + move);
  }

  [[noreturn]] void Damaged(const std::string& fault) const {
    throw EDamagedPatch("patch " + name_ + ": " + fault);
  }

  // The order of these members matters: the head must be read before the streams can be placed,
  // and stretch_ reports progress from all three.
  std::string name_;
  DifferenceHead head_;
  TXzStreamReader control_;
  TXzStreamReader differences_;
  TXzStreamReader extras_;
  TControlReader steps_;
  TSegmentStretch stretch_;
  std::uint64_t oldAt_ = 0;
};

}  // namespace

void DecodeDifferenceSegment(TStream& patch, std::uint64_t segmentOffset,
                             const PatchSegment& segment, std::size_t index, const TMappedFile& old,
                             TPatchOutput& output, std::uint64_t newOffset,
                             const std::function<void(std::uint64_t read)>& progress) {
  DifferenceSegmentDecoder(patch, segmentOffset, segment, index, old, output, newOffset, progress)
      .Decode();
}

}  // namespace tarn
