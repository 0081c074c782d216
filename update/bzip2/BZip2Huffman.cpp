/*
 * Build turns code lengths into the tables Decode reads, and turns down lengths whose codes
 * overlap or leave gaps. That completeness puts limit_[20] at 2^20, above any 20-bit value, so
 * Decode's search for a longer code ends.
 */
#include "update/bzip2/BZip2Huffman.h"

namespace tarn {

bool TBZip2Huffman::Build(const std::uint8_t* lengths, int symbols) {
  std::array<std::uint32_t, kMaxLength + 1> counts{};
  for (int s = 0; s < symbols; ++s) {
    if (lengths[s] < 1 || lengths[s] > kMaxLength) return false;
    ++counts[lengths[s]];
  }
  std::uint32_t code = 0;
  std::uint32_t placed = 0;
  for (int length = 1; length <= kMaxLength; ++length) {
    first_[length] = code;
    offset_[length] = placed;
    code += counts[length];
    placed += counts[length];
    // Lengths 1, 2, 2 give the codes 0, 10 and 11; limit_[1] is then 1 << 19, and 20 bits below it
    // begin with the one-bit code.
    limit_[length] = code << (kMaxLength - length);
    // More codes than the length holds: not a prefix code.
    if (code > (1U << length)) return false;
    code <<= 1;
  }
  // Codes left unused: the stream is not from a bzip2 encoder.
  if (code != (1U << (kMaxLength + 1))) return false;

  std::array<std::uint32_t, kMaxLength + 1> next = offset_;
  for (int s = 0; s < symbols; ++s) sorted_[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
  fast_.fill(0);
  for (int length = 1; length <= kFastBits; ++length) {
    for (std::uint32_t i = 0; i < counts[length]; ++i) {
      const std::uint32_t symbol = sorted_[offset_[length] + i];
      const std::uint32_t start = (first_[length] + i) << (kFastBits - length);
      const std::uint32_t end = start + (1U << (kFastBits - length));
      for (std::uint32_t slot = start; slot < end; ++slot) {
        // The one-bit code 0 fills slots 0 to 511. The length is at least 1, so a filled slot is
        // not 0.
        fast_[slot] = static_cast<std::uint16_t>(symbol << 5 | static_cast<std::uint32_t>(length));
      }
    }
  }
  return true;
}

}  // namespace tarn
