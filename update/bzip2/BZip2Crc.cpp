/*
 * Computes the block checksum with eight lookup tables built at compile time. Add takes whole
 * groups of eight bytes through the tables and the remaining bytes singly, keeping its state in
 * crc_, so content may arrive in pieces of any size.
 */
#include "update/bzip2/BZip2Crc.h"

#include <array>

namespace tarn {
namespace {

using TCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table k gives the checksum of a byte followed by k zero bytes.
constexpr TCrcTables MakeTables() {
  TCrcTables tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x04C11DB7U : crc << 1;
    }
    tables[0][byte] = crc;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      // One more zero byte shifts the earlier result by eight bits and folds the byte pushed out
      // back in through table 0.
      const std::uint32_t previous = tables[k - 1][byte];
      tables[k][byte] = (previous << 8) ^ tables[0][previous >> 24];
    }
  }
  return tables;
}

constexpr TCrcTables kTables = MakeTables();

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace

void TBZip2Crc::Add(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = crc_;
  const auto& t = kTables;
  for (; size >= 8; data += 8, size -= 8) {
    const std::uint32_t high = crc ^ BigEndian32(data);
    const std::uint32_t low = BigEndian32(data + 4);
    // The first byte has seven more behind it in the group, hence table 7; the last has none,
    // hence table 0.
    crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^
          t[4][high & 0xFF] ^ t[3][low >> 24] ^ t[2][(low >> 16) & 0xFF] ^ t[1][(low >> 8) & 0xFF] ^
          t[0][low & 0xFF];
  }
  for (; size > 0; ++data, --size) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *data];
  crc_ = crc;
}

}  // namespace tarn
