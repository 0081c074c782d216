/*
 * Recognises a web address by the text before its first colon alone; what follows is not examined.
 */
#include "platform/gui/Shell.h"

#include <algorithm>
#include <cctype>

namespace tarn {

bool IsWebAddress(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = address.substr(0, colon);
  auto is = [scheme](std::string_view name) {
    // Both ranges are given with their ends, so lengths must agree too: "HTTPS" matches, "httpx"
    // does not.
    return std::equal(scheme.begin(), scheme.end(), name.begin(), name.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  return is("http") || is("https");
}

}  // namespace tarn
