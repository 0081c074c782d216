/*
 * Works byte by byte, so UTF-8 sequences pass unchanged, while an escape byte becomes the four
 * characters \x1b.
 */
#include "app/terminal/PrintableText.h"

#include <cstdio>

namespace tarn {

std::string PrintableText(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative and count as below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      printable += escaped;
    } else {
      printable += c;
    }
  }
  return printable;
}

}  // namespace tarn
