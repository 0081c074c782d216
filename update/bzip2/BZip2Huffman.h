#pragma once

#include <array>
#include <cstdint>

#include "update/bzip2/BZip2BitReader.h"

namespace tarn {

// One of a block's coding tables: canonical codes of 1 to 20 bits, read
// through a lookup of the first bits and, for longer codes, the limits of
// each length.
class TBZip2Huffman {
 public:
  static constexpr int kMaxLength = 20;
  static constexpr int kMaxSymbols = 258;

  // False unless the lengths (symbol by symbol) form a complete code.
  bool Build(const std::uint8_t* lengths, int symbols);

  int Decode(TBZip2BitReader& reader) const {
    const std::uint32_t bits = reader.Peek20();
    const std::uint16_t entry = fast_[bits >> (kMaxLength - kFastBits)];
    if (entry != 0) {
      reader.Skip(entry & 31);
      return entry >> 5;
    }
    int length = kFastBits + 1;
    while (bits >= limit_[length]) ++length;
    reader.Skip(length);
    const std::uint32_t code = bits >> (kMaxLength - length);
    return sorted_[offset_[length] + code - first_[length]];
  }

 private:
  static constexpr int kFastBits = 10;

  std::array<std::uint16_t, 1 << kFastBits> fast_{};    // symbol << 5 | length; 0: longer
  std::array<std::uint32_t, kMaxLength + 1> limit_{};   // past the last code, as 20 bits
  std::array<std::uint32_t, kMaxLength + 1> first_{};   // the first code of each length
  std::array<std::uint32_t, kMaxLength + 1> offset_{};  // where its symbols start in sorted_
  std::array<std::uint16_t, kMaxSymbols> sorted_{};     // by length, then by symbol
};

}  // namespace tarn
