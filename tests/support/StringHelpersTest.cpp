/*
 * Table tests for the two string helpers, splitting a line into fields and replacing text, where
 * each row is one call with its whole expected result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StringHelpers.h"

namespace tarn {
namespace {

using namespace std::string_literals;

// The last field comes out at index 0 and empty fields are dropped, so "a||b" gives "b", "a". Each
// character of the delimiter string splits by itself.
TEST(SplitFieldsTest, YieldsNonEmptyFieldsLastFirst) {
  struct Case {
    std::string line;
    std::string delimiters;
    std::vector<std::string> fields;
  };
  // The last row needs its s suffixes, since a plain literal turned into a string would end at the
  // NUL.
  const Case cases[] = {
      {"data\\a.dat|0cc175b9c0f1b6a831c399e269772661|12",
       "|",
       {"12", "0cc175b9c0f1b6a831c399e269772661", "data\\a.dat"}},
      {"a||b", "|", {"b", "a"}},
      {"|abc|", "|", {"abc"}},
      {"abc", "|", {"abc"}},
      {"", "|", {}},
      {"|||", "|", {}},
      {"a|b;c", "|;", {"c", "b", "a"}},
      {"x\xa6y", "\xa6", {"y", "x"}},
      // A NUL in the line stays field text even when the set names it.
      {"a\0b|c"s, "|\0"s, {"c", "a\0b"s}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFields(c.line, c.delimiters), c.fields) << c.line;
  }
}

// In "aaa" the match at the start is used up and one "a" is left, giving "ba". Text just put in is
// not searched again, or "x" to "xx" would not end, and an empty search text changes nothing.
TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    std::string text, from, to, result;
  };
  const Case cases[] = {
      {"data\\maps\\a.dat", "\\", "/", "data/maps/a.dat"},
      {"aaa", "aa", "b", "ba"},
      {"axb", "x", "xx", "axxb"},
      {"\\a\\", "\\", "", "a"},
      {"abc", "", "z", "abc"},
      {"", "a", "b", ""},
      {"abc", "abcd", "z", "abc"},
      {"Data", "data", "x", "Data"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result) << c.text << " " << c.from;
  }
}

}  // namespace
}  // namespace tarn
