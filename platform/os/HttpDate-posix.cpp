/*
 * Reads an HTTP date through libcurl, whose -1 for unreadable text becomes an empty result.
 */
#include <curl/curl.h>

#include <string>

#include "platform/os/HttpHeaders.h"

namespace tarn {

std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view value) {
  // curl_getdate needs a terminated string, which a view does not promise.
  const std::string text(value);
  const time_t when = curl_getdate(text.c_str(), nullptr);
  if (when == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(when);
}

}  // namespace tarn
