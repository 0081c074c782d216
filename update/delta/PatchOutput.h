#pragma once

#include <cstdint>

#include "platform/os/MappedFile.h"
#include "support/BackgroundDigests.h"

namespace tarn {

// The new file while a patch makes it: digested as it grows, and every few
// MiB the pages of both files given back, so that applying a patch to a
// file of gigabytes holds only what it touched lately.
class TPatchOutput {
 public:
  TPatchOutput(TMappedFile& output, const TMappedFile& reference, bool withSha256);

  std::uint8_t* Data() { return output_.WritableData(); }
  std::uint64_t Size() const { return output_.Size(); }

  // The first end bytes of the output are written for good.
  void Reached(std::uint64_t end);
  // The digests of the whole output, once every byte was reached.
  TBackgroundDigests::Hex Finish();

 private:
  void Digest(std::uint64_t end);

  TMappedFile& output_;
  const TMappedFile& reference_;
  TBackgroundDigests digests_;
  std::uint64_t digested_ = 0;
  std::uint64_t released_ = 0;
};

}  // namespace tarn
