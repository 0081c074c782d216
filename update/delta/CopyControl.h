#pragma once

#include <cstdint>
#include <vector>

#include "update/delta/ControlNumbers.h"

namespace tarn {

// One step of a copies segment: Literals new bytes come as they are, then
// the place to copy from moves by Move and Copied bytes are copied from
// there. Places count through the old stretch and on into what the segment
// has made so far, so a copy may repeat bytes it has just made. The place
// starts at 0 and, after a copy, is where that copy ended.
struct CopyStep {
  std::uint64_t Literals = 0;
  std::int64_t Move = 0;
  std::uint64_t Copied = 0;
};

inline void PutCopyStep(std::vector<std::uint8_t>& out, const CopyStep& step) {
  PutControlNumber(out, step.Literals);
  PutControlNumber(out, FoldMove(step.Move));
  PutControlNumber(out, step.Copied);
}

}  // namespace tarn
