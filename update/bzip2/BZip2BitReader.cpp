#include "update/bzip2/BZip2BitReader.h"

#include <utility>

namespace tarn {
namespace {

// The piece libbz2 is given too, so the file bar moves in the same steps.
constexpr std::size_t kLoadSize = 64 * 1024;

std::uint64_t BigEndian64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

TBZip2BitReader::TBZip2BitReader(TStream& source, std::function<void()> onLoad)
    : source_(source), onLoad_(std::move(onLoad)), buffer_(kLoadSize) {}

void TBZip2BitReader::Refill() {
  if (end_ - next_ >= 8) {
    // Whole bytes that fit, from one load; the rest of the word is masked off.
    bits_ |= BigEndian64(&buffer_[next_]) >> count_;
    const int bytes = (63 - count_) >> 3;
    next_ += static_cast<std::size_t>(bytes);
    count_ += bytes * 8;
    bits_ &= ~(~std::uint64_t{0} >> count_);
    return;
  }
  while (count_ <= 56) {
    if (next_ == end_ && !Load()) return;
    bits_ |= std::uint64_t{buffer_[next_++]} << (56 - count_);
    count_ += 8;
  }
}

bool TBZip2BitReader::Load() {
  end_ = source_.Read(buffer_.data(), buffer_.size());
  next_ = 0;
  if (onLoad_) onLoad_();
  return end_ > 0;
}

bool TBZip2BitReader::AtEnd() { return count_ < 8 && next_ == end_ && !Load(); }

}  // namespace tarn
