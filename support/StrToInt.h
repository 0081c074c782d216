#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/Errors.h"

namespace tarn {

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A decimal 32-bit signed integer with an optional sign; anything else
// (empty, other characters, out of range) raises EConvertError
// "'text' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

}  // namespace tarn
