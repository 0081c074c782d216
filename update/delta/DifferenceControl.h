#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// One step of a difference segment: Added bytes are the old file's plus a
// difference each, Taken bytes come as they are, then the place in the old
// file moves by Move.
struct DifferenceStep {
  std::uint64_t Added = 0;
  std::uint64_t Taken = 0;
  std::int64_t Move = 0;
};

// The control stream holds the steps as little-endian base-128 numbers,
// seven bits a byte, the move folded so that small moves either way are
// small numbers.
inline void PutControlNumber(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

inline std::uint64_t FoldMove(std::int64_t move) {
  return (static_cast<std::uint64_t>(move) << 1) ^ static_cast<std::uint64_t>(move >> 63);
}

inline std::int64_t UnfoldMove(std::uint64_t folded) {
  return static_cast<std::int64_t>(folded >> 1) ^ -static_cast<std::int64_t>(folded & 1);
}

inline void PutStep(std::vector<std::uint8_t>& out, const DifferenceStep& step) {
  PutControlNumber(out, step.Added);
  PutControlNumber(out, step.Taken);
  PutControlNumber(out, FoldMove(step.Move));
}

}  // namespace tarn
