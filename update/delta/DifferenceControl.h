#pragma once

#include <cstdint>
#include <vector>

#include "update/delta/ControlNumbers.h"

namespace tarn {

// One step of a difference segment: Added bytes are the old file's plus a
// difference each, Taken bytes come as they are, then the place in the old
// file moves by Move.
struct DifferenceStep {
  std::uint64_t Added = 0;
  std::uint64_t Taken = 0;
  std::int64_t Move = 0;
};

inline void PutStep(std::vector<std::uint8_t>& out, const DifferenceStep& step) {
  PutControlNumber(out, step.Added);
  PutControlNumber(out, step.Taken);
  PutControlNumber(out, FoldMove(step.Move));
}

}  // namespace tarn
