#pragma once

// What the HTTP client needs to know of a response header line, apart from
// libcurl's callback so that it can be tried on any bytes.

#include <string_view>

namespace tarn {

enum class THeaderLine {
  StatusLine,  // "HTTP/...": a response begins (an interim one, a redirect or the final one)
  Location,    // the response names where to go next
  End,         // the blank line that ends a response's header
  Other,
};

// Field names compare ignoring case; line ends in CR LF or LF as received.
THeaderLine ClassifyHeaderLine(std::string_view line);

// Whether the response whose header has just ended is the one whose body is
// delivered: neither an interim answer (1xx) nor a redirect that is followed.
bool IsFinalResponse(long status, bool redirectAnnounced);

}  // namespace tarn
