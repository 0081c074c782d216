/*
 * Percent-encodes a path byte by byte; an existing "%" is encoded again, so "%20" becomes "%2520"
 * and input must not be encoded beforehand.
 */
#include "support/UrlPath.h"

namespace tarn {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string EncodeUrlPath(std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (const char c : path) {
    // Plain char may be signed; a negative value would index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/') {
      encoded += '/';
    } else if (IsUnreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace tarn
