#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "tests/common/TempDir.h"
#include "update/list/SignedListContent.h"

namespace tarn {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

const std::string kA(64, 'a');
const std::string kB(64, 'b');
const std::string kC = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

struct SignedListContentTest : ::testing::Test {
  test::TempDir dir;

  TListFile ListOf(const std::string& text) {
    test::WriteFile(dir / "files.lst", text);
    return TListFile(dir.SystemPath() + "files.lst");
  }
};

TEST_F(SignedListContentTest, SerialIsADecimalWholeNumber) {
  const struct {
    const char* settings;
    std::optional<std::uint64_t> serial;
  } cases[] = {
      {"Rev|1\r\nSerial|1718000000\r\n", 1718000000},
      {"Serial|0\r\n", 0},
      {"Serial|18446744073709551615\r\n", 18446744073709551615u},
      {"Rev|1\r\n", std::nullopt},
      {"Serial|\r\n", std::nullopt},  // a lone key is its own value
      {"Serial|-1\r\n", std::nullopt},
      {"Serial|+1\r\n", std::nullopt},
      {"Serial|12x\r\n", std::nullopt},
      {"Serial|18446744073709551616\r\n", std::nullopt},
      {"serial|5\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    auto list = ListOf(std::string("[settings]\r\n") + c.settings + "[/settings]\r\n");
    EXPECT_EQ(ReadListSerial(list), c.serial) << c.settings;
  }
}

TEST_F(SignedListContentTest, DigestsByPathAsTheListWritesIt) {
  auto list = ListOf("[files_normal]\r\ndata\\a.dat|" + std::string(32, '0') +
                     "|9\r\n[/files_normal]\r\n[files_sha256]\r\n"
                     "Launcher|" +
                     kA +
                     "\r\n"
                     "  data\\maps\\level 1.map|" +
                     kC +
                     "  \r\n"
                     "\r\n"
                     "data\\a.dat|" +
                     kB +
                     "\r\n"
                     "data\\a.dat|" +
                     kA +
                     "\r\n"
                     "[/files_sha256]\r\n");
  EXPECT_THAT(ReadListSha256(list), ElementsAre(Pair("Launcher", kA), Pair("data\\a.dat", kB),
                                                Pair("data\\maps\\level 1.map", kC)));
}

TEST_F(SignedListContentTest, AnAbsentBlockIsEmptyAndAMalformedLineAnError) {
  auto unsignedList =
      ListOf("[settings]\r\nRev|1\r\n[/settings]\r\n[files_sha256]\r\n[/files_sha256]\r\n");
  EXPECT_TRUE(ReadListSha256(unsignedList).empty());

  for (const std::string& line : {kA, "a.dat|" + kA.substr(1), "a.dat|" + std::string(64, 'A'),
                                  "a.dat|" + kA + "|9", "a.dat|" + std::string(32, '0')}) {
    auto list = ListOf("[files_sha256]\r\n" + line + "\r\n[/files_sha256]\r\n");
    EXPECT_THROW(ReadListSha256(list), Exception) << line;
  }
}

TEST_F(SignedListContentTest, ChannelIsAsWrittenAndMainWhenAbsent) {
  const struct {
    const char* settings;
    const char* channel;
  } cases[] = {
      {"Rev|1\r\n", "main"},
      {"channel|beta\r\n", "main"},
      // A lone key is its own value.
      {"Channel|\r\n", "Channel"},
      {"Channel|beta\r\n", "beta"},
      {"Channel|Beta.2_x-y\r\n", "Beta.2_x-y"},
  };
  for (const auto& c : cases) {
    auto list = ListOf(std::string("[settings]\r\n") + c.settings + "[/settings]\r\n");
    EXPECT_EQ(ReadListChannel(list), c.channel) << c.settings;
  }
}

TEST_F(SignedListContentTest, ExpiryIsWholeSecondsSince1970) {
  using std::chrono::seconds;
  using std::chrono::sys_seconds;
  auto absent = ListOf("[settings]\r\nRev|1\r\n[/settings]\r\n");
  EXPECT_EQ(ReadListExpiry(absent), std::nullopt);
  auto given = ListOf("[settings]\r\nExpires|1700000000\r\n[/settings]\r\n");
  EXPECT_EQ(ReadListExpiry(given), sys_seconds(seconds(1700000000)));
  auto far = ListOf("[settings]\r\nExpires|9223372036854775807\r\n[/settings]\r\n");
  EXPECT_EQ(ReadListExpiry(far), sys_seconds(seconds::max()));

  for (const char* value : {"-1", "+5", "1.5", "soon", "9223372036854775808", "1 x"}) {
    auto list = ListOf(std::string("[settings]\r\nExpires|") + value + "\r\n[/settings]\r\n");
    EXPECT_THROW(ReadListExpiry(list), Exception) << value;
  }
}

TEST(ChannelName, LettersDigitsDotUnderscoreDashUpTo32) {
  for (const std::string& name :
       std::vector<std::string>{"main", "beta-2.x_final", "A", std::string(32, 'z')}) {
    EXPECT_TRUE(IsChannelName(name)) << name;
  }
  for (const std::string& name : std::vector<std::string>{
           "", "beta test", "a/b", "a|b", "a\\b", "caf\xc3\xa9", std::string(33, 'z'), "a\n"}) {
    EXPECT_FALSE(IsChannelName(name)) << name;
  }
}

}  // namespace
}  // namespace tarn
