#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/os/Stream.h"
#include "update/bzip2/BZip2Declined.h"

namespace tarn {

// The bits of a compressed source, most significant first, read ahead in
// large pieces. onLoad runs after every piece read from the source.
class TBZip2BitReader {
 public:
  TBZip2BitReader(TStream& source, std::function<void()> onLoad);

  // The next count bits (1 to 32); declines past the end of the source.
  std::uint32_t Bits(int count) {
    if (count_ < count) Refill();
    if (count_ < count) DeclineStream(TDeclineReason::DataEndsEarly);
    const auto value = static_cast<std::uint32_t>(bits_ >> (64 - count));
    bits_ <<= count;
    count_ -= count;
    return value;
  }

  // The next 20 bits without taking them, zeros past the end of the source.
  std::uint32_t Peek20() {
    if (count_ < 20) Refill();
    return static_cast<std::uint32_t>(bits_ >> 44);
  }

  // Takes count bits already seen by Peek20; declines past the end.
  void Skip(int count) {
    if (count_ < count) DeclineStream(TDeclineReason::DataEndsEarly);
    bits_ <<= count;
    count_ -= count;
  }

  // Nothing follows but the padding of the current byte.
  bool AtEnd();

 private:
  void Refill();
  bool Load();

  TStream& source_;
  std::function<void()> onLoad_;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t bits_ = 0;  // the next count_ bits, from the top; zeros below
  int count_ = 0;
};

}  // namespace tarn
