/*
 * Sorts response header lines by kind and turns their values into numbers, ranges and waits.
 * Values are trimmed first, and the numbers in them go through one strict digit reader, so a sign,
 * an inner blank or an overflow gives nothing rather than a partial number. A Retry-After value
 * that this reader refuses goes on to ParseHttpDate.
 */
#include "platform/os/HttpHeaders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace tarn {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // The bytes compare as unsigned char because tolower is undefined for the negative values a
  // signed char can hold.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](unsigned char a, unsigned char b) {
                                                      return std::tolower(a) == std::tolower(b);
                                                    });
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  // All-blank text must leave here, since substr at npos would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A run of decimal digits (nothing else) that fits in 64 bits.
std::optional<std::uint64_t> Number(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(),
                                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  // Digits alone do not bound the value: 18446744073709551616 passes the check above but is out of
  // range here.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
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
  // A 3xx that announces no redirect, such as a 304, leads nowhere, so it counts as final.
  const bool followed = status >= 300 && status < 400 && redirectAnnounced;
  return !interim && !followed;
}

std::optional<std::string> FindHeader(const std::vector<std::string>& lines,
                                      std::string_view name) {
  for (const std::string_view line : lines) {
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && EqualNoCase(Trimmed(line.substr(0, colon)), name)) {
      return std::string(Trimmed(line.substr(colon + 1)));
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ParseContentLength(std::string_view value) {
  return Number(Trimmed(value));
}

std::optional<TContentRange> ParseContentRange(std::string_view value) {
  value = Trimmed(value);
  constexpr std::string_view kUnit = "bytes";
  // The size test comes first so that the character after the unit exists; "bytes=0-1" is refused
  // for lacking a blank there.
  if (value.size() <= kUnit.size() || !EqualNoCase(value.substr(0, kUnit.size()), kUnit) ||
      (value[kUnit.size()] != ' ' && value[kUnit.size()] != '\t')) {
    return std::nullopt;
  }
  value = Trimmed(value.substr(kUnit.size()));
  const auto dash = value.find('-');
  const auto slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
    return std::nullopt;
  }
  const auto first = Number(value.substr(0, dash));
  // In "100-199/1000" the dash is at 3 and the slash at 7, so this takes 3 characters from 4. A
  // slash before the dash would make the length wrap.
  const auto last = Number(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  TContentRange range{*first, *last, std::nullopt};
  const std::string_view total = value.substr(slash + 1);
  if (total != "*") {
    range.Total = Number(total);
    // Last is inclusive, so a range ending at 199 needs a total of at least 200.
    if (!range.Total || *range.Total <= *last) return std::nullopt;
  }
  return range;
}

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                    std::chrono::system_clock::time_point now) {
  value = Trimmed(value);
  if (const auto seconds = Number(value)) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // The cap, 2147483647 s, keeps a huge unsigned count from turning negative as seconds.
    return std::chrono::seconds(std::min(*seconds, kMax));
  }
  if (value.empty()) return std::nullopt;
  const auto when = ParseHttpDate(value);
  if (!when) return std::nullopt;
  const auto wait = *when - now;
  // Rounding up makes 1.2 s left a wait of 2 s, so it does not end before the given time.
  return std::max(std::chrono::seconds(0), std::chrono::ceil<std::chrono::seconds>(wait));
}

}  // namespace tarn
