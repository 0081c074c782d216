#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace tarn
