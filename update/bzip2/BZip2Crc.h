#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

// The checksum a bzip2 block carries for its content: CRC-32 with the
// polynomial taken most significant bit first, eight bytes a step.
class TBZip2Crc {
 public:
  void Add(const std::uint8_t* data, std::size_t size);
  std::uint32_t Value() const { return ~crc_; }

 private:
  std::uint32_t crc_ = 0xFFFFFFFFU;
};

}  // namespace tarn
