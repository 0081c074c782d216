#include "platform/os/HttpHeaders.h"

#include <algorithm>
#include <cctype>

namespace tarn {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](unsigned char a, unsigned char b) {
                                                      return std::tolower(a) == std::tolower(b);
                                                    });
}

}  // namespace

THeaderLine ClassifyHeaderLine(std::string_view line) {
  if (StartsWithNoCase(line, "HTTP/")) return THeaderLine::StatusLine;
  if (StartsWithNoCase(line, "Location:")) return THeaderLine::Location;
  if (line == "\r\n" || line == "\n") return THeaderLine::End;
  return THeaderLine::Other;
}

bool IsFinalResponse(long status, bool redirectAnnounced) {
  const bool interim = status >= 100 && status < 200;
  const bool followed = status >= 300 && status < 400 && redirectAnnounced;
  return !interim && !followed;
}

}  // namespace tarn
