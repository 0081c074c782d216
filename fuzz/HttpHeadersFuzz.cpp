// The header lines of a transfer's responses, in the order the server sends
// them, followed as the HTTP client follows them.

#include <charconv>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/os/HttpHeaders.h"

namespace {

using tarn::THeaderLine;
using tarn::fuzz::Expect;

// The code of "HTTP/1.1 200 OK", as libcurl would report it; 0 when none.
long StatusOf(std::string_view statusLine) {
  const auto space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  long status = 0;
  const auto digits = statusLine.substr(space + 1, 3);
  std::from_chars(digits.data(), digits.data() + digits.size(), status);
  return status;
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  long status = 0;
  bool redirectAnnounced = false;
  for (const auto line : tarn::fuzz::LinesOf(text)) {
    const auto kind = tarn::ClassifyHeaderLine(line);
    Expect(tarn::ClassifyHeaderLine(Lowered(line)) == kind, "field names ignore case");
    switch (kind) {
      case THeaderLine::StatusLine:
        status = StatusOf(line);
        redirectAnnounced = false;
        break;
      case THeaderLine::Location:
        redirectAnnounced = true;
        break;
      case THeaderLine::End: {
        const bool final = tarn::IsFinalResponse(status, redirectAnnounced);
        if (status >= 200 && status < 300) Expect(final, "a success is always final");
        if (status >= 100 && status < 200) Expect(!final, "an interim answer never is");
        break;
      }
      case THeaderLine::Other:
        break;
    }
  }
  return 0;
}
