#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// The control streams of difference and copies segments hold their steps as
// little-endian base-128 numbers, seven bits a byte, moves folded so that
// small moves either way are small numbers.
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

}  // namespace tarn
