/*
 * Checks the parsers that turn HTTP response header text into values: header lookup,
 * Content-Range, Content-Length and Retry-After. Malformed or overflowing text gives an empty
 * optional, not an exception. Retry-After takes the current time as an argument, which keeps its
 * date cases independent of the clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/HttpHeaders.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

TEST(HttpHeaders, FindsTheFirstLineOfANameInAnyCase) {
  // The lower-case etag line comes first and wins. The spaces and line end around a value are
  // dropped, but the quotes belong to it and stay.
  const std::vector<std::string> lines = {"Content-Length: 12\r\n", "etag:  \"abc\" \r\n",
                                          "ETag: \"second\"\r\n", "X-Empty:\r\n",
                                          "no colon here\r\n"};
  EXPECT_EQ(FindHeader(lines, "ETag"), "\"abc\"");
  EXPECT_EQ(FindHeader(lines, "content-length"), "12");
  // A header with no value is present and empty, which differs from the nullopt of a missing one.
  EXPECT_EQ(FindHeader(lines, "X-Empty"), "");
  EXPECT_EQ(FindHeader(lines, "Content"), std::nullopt) << "a prefix is no match";
  EXPECT_EQ(FindHeader(lines, "Last-Modified"), std::nullopt);
}

// An empty range means the text must be refused.
struct RangeCase {
  const char* value;
  std::optional<TContentRange> range;
};

TEST(HttpHeaders, ReadsContentRange) {
  // Both positions are inclusive, so the last must lie below the total: 0-0/1 is one byte, and
  // 100-199/199 is refused. An asterisk as the total leaves Total empty, but in place of the range
  // it gives no result. 18446744073709551616 is 2^64, one more than 64 bits hold.
  const std::vector<RangeCase> cases = {
      {"bytes 100-199/1000", TContentRange{100, 199, 1000}},
      {"bytes 0-0/1", TContentRange{0, 0, 1}},
      {"BYTES  5-9/*", TContentRange{5, 9, std::nullopt}},
      {"bytes 0-18446744073709551614/18446744073709551615",
       TContentRange{0, 18446744073709551614u, 18446744073709551615u}},
      {"bytes */1000", std::nullopt},
      {"bytes 200-100/1000", std::nullopt},
      {"bytes 100-199/199", std::nullopt},
      {"bytes 100-199", std::nullopt},
      {"bytes -5-9/10", std::nullopt},
      {"bytes 0-18446744073709551616/*", std::nullopt},
      {"items 0-1/2", std::nullopt},
      {"bytes=0-1/2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    const auto range = ParseContentRange(value);
    // This must be an ASSERT: the lines below dereference both optionals.
    ASSERT_EQ(range.has_value(), expected.has_value());
    if (!range) continue;
    EXPECT_EQ(range->First, expected->First);
    EXPECT_EQ(range->Last, expected->Last);
    EXPECT_EQ(range->Total, expected->Total);
  }
}

TEST(HttpHeaders, ReadsContentLength) {
  EXPECT_EQ(ParseContentLength(" 268435456 "), 268435456u);
  EXPECT_EQ(ParseContentLength("0"), 0u);
  EXPECT_EQ(ParseContentLength("-1"), std::nullopt);
  EXPECT_EQ(ParseContentLength("12, 12"), std::nullopt);
  EXPECT_EQ(ParseContentLength(""), std::nullopt);
}

TEST(HttpHeaders, ReadsRetryAfterAsSecondsOrADate) {
  // Tue, 04 Mar 2025 10:00:00 GMT
  const auto now = std::chrono::system_clock::from_time_t(1741082400);
  // Dates count from now, so 10:00:30 gives 30 s, and a past date gives 0 instead of a negative
  // wait. A negative number or one too large to hold gives nothing.
  const std::vector<std::pair<const char*, std::optional<std::chrono::seconds>>> cases = {
      {"1", 1s},
      {" 120 ", 120s},
      {"0", 0s},
      {"99999999999999999999", std::nullopt},
      {"Tue, 04 Mar 2025 10:00:30 GMT", 30s},    // the preferred date form
      {"Tuesday, 04-Mar-25 10:01:00 GMT", 60s},  // the obsolete ones
      {"Tue Mar  4 10:00:05 2025", 5s},
      {"Tue, 04 Mar 2025 09:00:00 GMT", 0s},  // already past
      {"-5", std::nullopt},
      {"soon", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ParseRetryAfter(value, now), expected);
  }
}

}  // namespace
}  // namespace tarn
