#include "update/delta/DifferenceDecoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "update/delta/ControlReader.h"
#include "update/delta/DifferenceControl.h"
#include "update/delta/XzStreamReader.h"

namespace tarn {
namespace {

// Output between two reports of progress and of finished output.
constexpr std::uint64_t kReportEvery = 1024 * 1024;

std::string SegmentName(std::size_t index) { return "segment " + std::to_string(index + 1); }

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
                           std::uint64_t newOffset)
      : name_(SegmentName(index)),
        head_(ReadHead(patch, offset, segment, name_)),
        control_(patch, offset + kDifferenceHeadSize, head_.Control, name_ + " control"),
        differences_(patch, offset + kDifferenceHeadSize + head_.Control, head_.Differences,
                     name_ + " differences"),
        extras_(patch, offset + kDifferenceHeadSize + head_.Control + head_.Differences,
                head_.Extras, name_ + " extras"),
        steps_(control_, name_),
        old_(old.Data() + segment.OldOffset),
        oldLength_(segment.OldLength),
        newLength_(segment.NewLength),
        output_(output),
        newOffset_(newOffset),
        target_(output.Data() + newOffset) {}

  void Decode(const std::function<void(std::uint64_t)>& progress) {
    progress_ = &progress;
    for (bool first = true; made_ < newLength_; first = false) {
      if (steps_.AtEnd()) Damaged("control stream ends before the segment is made");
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
    Report();
  }

 private:
  void Add(std::uint64_t count) {
    if (count > newLength_ - made_ || count > oldLength_ - oldAt_) {
      Damaged("a step reaches past the segment or the old stretch");
    }
    while (count > 0) {
      const auto piece = static_cast<std::size_t>(std::min(count, kReportEvery));
      std::uint8_t* out = target_ + made_;
      differences_.Read(out, piece);
      const std::uint8_t* from = old_ + oldAt_;
      for (std::size_t i = 0; i < piece; ++i) out[i] = static_cast<std::uint8_t>(out[i] + from[i]);
      made_ += piece;
      oldAt_ += piece;
      count -= piece;
      MaybeReport();
    }
  }

  void Take(std::uint64_t count) {
    if (count > newLength_ - made_) Damaged("a step reaches past the segment");
    while (count > 0) {
      const auto piece = static_cast<std::size_t>(std::min(count, kReportEvery));
      extras_.Read(target_ + made_, piece);
      made_ += piece;
      count -= piece;
      MaybeReport();
    }
  }

  void Move(std::int64_t move) {
    const auto behind = static_cast<std::int64_t>(oldAt_);
    const auto ahead = static_cast<std::int64_t>(oldLength_ - oldAt_);
    if (move < -behind || move > ahead) Damaged("a step moves outside the old stretch");
    oldAt_ = static_cast<std::uint64_t>(behind + move);
  }

  void MaybeReport() {
    if (made_ - reported_ >= kReportEvery) Report();
  }

  void Report() {
    reported_ = made_;
    output_.Reached(newOffset_ + made_);
    (*progress_)(kDifferenceHeadSize + control_.Consumed() + differences_.Consumed() +
                 extras_.Consumed());
  }

  [[noreturn]] void Damaged(const std::string& fault) const {
    throw EDamagedPatch("patch " + name_ + ": " + fault);
  }

  std::string name_;
  DifferenceHead head_;
  TXzStreamReader control_;
  TXzStreamReader differences_;
  TXzStreamReader extras_;
  TControlReader steps_;
  const std::uint8_t* old_;
  std::uint64_t oldLength_;
  std::uint64_t newLength_;
  TPatchOutput& output_;
  std::uint64_t newOffset_;
  std::uint8_t* target_;
  const std::function<void(std::uint64_t)>* progress_ = nullptr;
  std::uint64_t made_ = 0;
  std::uint64_t oldAt_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace

void DecodeDifferenceSegment(TStream& patch, std::uint64_t segmentOffset,
                             const PatchSegment& segment, std::size_t index, const TMappedFile& old,
                             TPatchOutput& output, std::uint64_t newOffset,
                             const std::function<void(std::uint64_t read)>& progress) {
  DifferenceSegmentDecoder(patch, segmentOffset, segment, index, old, output, newOffset)
      .Decode(progress);
}

}  // namespace tarn
