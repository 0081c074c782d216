#include "update/delta/PatchOutput.h"

#include <algorithm>

namespace tarn {
namespace {

// Digested in pieces of this size: the digest thread copies each one.
constexpr std::uint64_t kDigestPiece = 1024 * 1024;
// Pages are given back after this much output: the resident part of both
// files stays a few times this size.
constexpr std::uint64_t kReleaseEvery = 16 * 1024 * 1024;

}  // namespace

TPatchOutput::TPatchOutput(TMappedFile& output, const TMappedFile& reference, bool withSha256)
    : output_(output), reference_(reference), digests_(withSha256) {
  output_.PreparePages(0, kReleaseEvery);
}

void TPatchOutput::Reached(std::uint64_t end) {
  if (end - digested_ < kDigestPiece) return;
  Digest(end);
  if (digested_ - released_ < kReleaseEvery) return;
  // The decoder may still reach back into both; what it touches again comes
  // back from the page cache.
  output_.ReleasePages(0, digested_);
  reference_.ReleasePages(0, reference_.Size());
  released_ = digested_;
  output_.PreparePages(released_, released_ + kReleaseEvery + kDigestPiece);
}

void TPatchOutput::Digest(std::uint64_t end) {
  const auto* data = reinterpret_cast<const char*>(output_.Data());
  while (digested_ < end) {
    const std::uint64_t piece = std::min(kDigestPiece, end - digested_);
    digests_.Add(data + digested_, static_cast<std::size_t>(piece));
    digested_ += piece;
  }
}

TBackgroundDigests::Hex TPatchOutput::Finish() {
  Digest(output_.Size());
  return digests_.Finish();
}

}  // namespace tarn
