/*
 * Serves the patch from a buffer of 1 MiB, where begin_ to end_ are bytes read but not yet
 * consumed. The stream's own position can therefore run ahead of consumed_, which counts what Take
 * and Skip have passed.
 */
#include "update/delta/PatchInput.h"

#include <cstring>

#include "update/delta/PatchFormat.h"

namespace tarn {
namespace {

constexpr std::size_t kBufferSize = 1024 * 1024;

}  // namespace

TPatchInput::TPatchInput(TStream& patch)
    : patch_(patch),
      buffer_(kBufferSize),
      consumed_(static_cast<std::uint64_t>(patch.Position())) {}

const std::uint8_t* TPatchInput::Take(std::size_t size) {
  const std::uint8_t* piece = Peek(size);
  begin_ += size;
  consumed_ += size;
  return piece;
}

const std::uint8_t* TPatchInput::Peek(std::size_t size) {
  if (end_ - begin_ < size) Fill(size);
  return buffer_.data() + begin_;
}

void TPatchInput::Skip(std::uint64_t size) {
  consumed_ += size;
  // Buffered bytes belong to the old place, so they are dropped before seeking.
  begin_ = end_ = 0;
  patch_.SetPosition(static_cast<std::int64_t>(consumed_));
}

void TPatchInput::Fill(std::size_t size) {
  if (size > buffer_.size()) throw EDamagedPatch("patch block larger than any block can be");
  // Unread bytes move to the front, then the read asks for all the free room, not just size.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  end_ += patch_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (end_ < size) throw EDamagedPatch("patch ends early");
}

}  // namespace tarn
