#pragma once

#include <cstdint>
#include <functional>

#include "platform/os/MappedFile.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/PatchOutput.h"

namespace tarn {

// The stretch of the new file that one segment of streams makes, the old
// stretch it refers to, and what it has made so far: every MiB or so that
// much is reported finished to the output and progress is told the
// compressed bytes of the segment read, as read() counts them.
class TSegmentStretch {
 public:
  // The most to write between two calls of Wrote.
  static constexpr std::uint64_t kPiece = 1024 * 1024;

  TSegmentStretch(const PatchSegment& segment, const TMappedFile& old, TPatchOutput& output,
                  std::uint64_t newOffset, const std::function<void(std::uint64_t read)>& progress,
                  std::function<std::uint64_t()> read);

  const std::uint8_t* Old() const { return old_; }
  std::uint64_t OldLength() const { return oldLength_; }
  std::uint64_t Made() const { return made_; }
  std::uint64_t Left() const { return newLength_ - made_; }
  // Where the next byte goes.
  std::uint8_t* Next() { return target_ + made_; }

  // count more bytes, at most kPiece, were written at Next().
  void Wrote(std::uint64_t count);
  void Report();

 private:
  const std::uint8_t* old_;
  std::uint64_t oldLength_;
  std::uint64_t newLength_;
  TPatchOutput& output_;
  std::uint64_t newOffset_;
  std::uint8_t* target_;
  const std::function<void(std::uint64_t)>& progress_;
  std::function<std::uint64_t()> read_;
  std::uint64_t made_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace tarn
