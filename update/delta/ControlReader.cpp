/*
 * Hands out base-128 numbers byte by byte from a buffer that is refilled from the decompressed
 * stream only once it is used up, so a number may straddle two refills.
 */
#include "update/delta/ControlReader.h"

#include <utility>

#include "update/delta/PatchFormat.h"

namespace tarn {
namespace {

constexpr std::size_t kControlBuffer = 4096;

}  // namespace

TControlReader::TControlReader(TXzStreamReader& stream, std::string segment)
    : stream_(stream), segment_(std::move(segment)), buffer_(kControlBuffer) {}

std::uint64_t TControlReader::Number() {
  std::uint64_t value = 0;
  // Low seven bits come first, ten bytes at most: 0xAC 0x02 gives 44 + (2 << 7) = 300.
  for (int shift = 0; shift < 64; shift += 7) {
    if (!Fill()) Damaged("control stream ends inside a step");
    const std::uint8_t byte = buffer_[begin_++];
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  Damaged("control number too long");
}

bool TControlReader::Fill() {
  if (begin_ < end_) return true;
  begin_ = 0;
  end_ = stream_.ReadSome(buffer_.data(), buffer_.size());
  return end_ > 0;
}

void TControlReader::Damaged(const std::string& fault) const {
  throw EDamagedPatch("patch " + segment_ + ": " + fault);
}

}  // namespace tarn
