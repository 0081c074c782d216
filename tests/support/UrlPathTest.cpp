/*
 * Checks the encoding of a list path for use in an address: backslashes become slashes, slashes
 * and the unreserved characters stay, and other bytes turn into a percent sign with two capital
 * hex digits.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/UrlPath.h"

namespace tarn {
namespace {

TEST(UrlPath, EncodesEveryByteButTheUnreservedOnesPerSegment) {
  // Encoding goes byte by byte, so a two-byte character gives two escapes. A percent sign is
  // itself encoded, so encoding a path twice would change it again.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"data\\maps\\part001.map.bz2", "data/maps/part001.map.bz2"},
      {"data/maps/a.dat", "data/maps/a.dat"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"my file.dat", "my%20file.dat"},
      {"100%.dat", "100%25.dat"},
      {"what?.dat", "what%3F.dat"},
      {"#1.dat", "%231.dat"},
      {"a+b.dat", "a%2Bb.dat"},
      {"semi;colon=&'()*,!$@", "semi%3Bcolon%3D%26%27%28%29%2A%2C%21%24%40"},
      {"caf\xC3\xA9\\\xE5\x9C\xB0\xE5\x9B\xBE.dat", "caf%C3%A9/%E5%9C%B0%E5%9B%BE.dat"},
      {"\x01\x7F\xFF", "%01%7F%FF"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(EncodeUrlPath(path), expected);
  }
}

}  // namespace
}  // namespace tarn
