#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/Errors.h"

namespace tarn {

// What an unpacked file must be before it may replace the local one. An empty
// digest is not checked (the patch list itself has none).
struct ContentCheck {
  std::string Md5;
  std::string Sha256;         // from a signed list; empty: not checked
  std::uint64_t MaxSize = 0;  // 0: no limit but the disk's free space
};

// The unpacked content grew past what its kind of file can be.
class EContentTooLarge : public Exception {
 public:
  using Exception::Exception;
};

// The unpacked content is not what the list promised.
class EContentMismatch : public Exception {
 public:
  EContentMismatch(std::string_view path, std::string_view kind, std::string_view expected,
                   std::string_view actual)
      : Exception("Content of " + std::string(path) +
                  " does not match the list: " + std::string(kind) + " " + std::string(actual) +
                  ", expected " + std::string(expected)) {}
};

}  // namespace tarn
