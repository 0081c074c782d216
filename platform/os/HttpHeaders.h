#pragma once

// What the HTTP client needs to know of a response header line, apart from
// libcurl's callback so that it can be tried on any bytes.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Readers of HTTP response header values. Pure functions of their input (no
// I/O, no state), so they can be table-tested and fuzzed.

// The value of the first line named name (case-insensitive), without the
// surrounding blanks and line end. Lines are as received: "Name: value\r\n".
std::optional<std::string> FindHeader(const std::vector<std::string>& lines, std::string_view name);

// A Content-Length value; nothing unless it is a plain decimal number.
std::optional<std::uint64_t> ParseContentLength(std::string_view value);

// Content-Range of a partial answer: "bytes 100-199/1000" or
// "bytes 100-199/*". Nothing for an unsatisfied range ("bytes */1000") or
// anything malformed (last before first, a total not past last).
struct TContentRange {
  std::uint64_t First = 0;
  std::uint64_t Last = 0;
  std::optional<std::uint64_t> Total;
};
std::optional<TContentRange> ParseContentRange(std::string_view value);

// Retry-After as a wait from now: delay-seconds, or an HTTP-date (a date
// already past gives 0). Nothing when unreadable.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                    std::chrono::system_clock::time_point now);

// An HTTP-date in any of the three forms HTTP allows, independent of the
// locale (libcurl's reader on POSIX systems, our own on Windows). Nothing
// when unreadable.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view value);

}  // namespace tarn
