/*
 * Parses with from_chars, which accepts a leading minus but no plus and skips no spaces.
 */
#include "support/StrToInt.h"

#include <charconv>
#include <string>

namespace tarn {

std::int32_t StrToInt(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing characters: "12x" yields 12 without an error but stops at the
  // x.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

}  // namespace tarn
