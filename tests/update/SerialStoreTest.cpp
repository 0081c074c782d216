#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/Errors.h"
#include "support/Sha256File.h"
#include "tests/common/TempDir.h"
#include "update/list/SerialStore.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kUrl = "http://patch.example.org/tarn/";

struct SerialStoreTest : ::testing::Test {
  test::TempDir dir;
  fs::path folder = dir / "state/TarnUpdater";
  SerialStore store{folder};
};

TEST_F(SerialStoreTest, KeepsTheHighestSerialPerServer) {
  EXPECT_EQ(store.Highest(kUrl), 0u);
  store.Accept(kUrl, 7);
  EXPECT_EQ(store.Highest(kUrl), 7u);
  store.Accept(kUrl, 3);
  EXPECT_EQ(store.Highest(kUrl), 7u) << "a lower serial never replaces a higher one";
  store.Accept("http://patch.example.org/tarn", 9);
  EXPECT_EQ(store.Highest(kUrl), 9u) << "the same address with and without its final /";

  EXPECT_EQ(store.Highest("http://patch.example.org/other/"), 0u);
  store.Accept("http://patch.example.org/other/", 2);
  EXPECT_EQ(SerialStore(folder).Highest(kUrl), 9u);
  EXPECT_EQ(SerialStore(folder).Highest("http://patch.example.org/other/"), 2u);
}

TEST_F(SerialStoreTest, RecordsAreNamedByDigestAndReplacedWhole) {
  const std::string hostile = "http://x/../../a b/\n";
  store.Accept(hostile, 5);
  store.Accept(hostile, 6);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(names.size(), 1u) << "no temporary file is left behind";
  // (GoogleTest's regular expressions on Windows know no classes.)
  EXPECT_TRUE(names[0].starts_with("serial-") && IsSha256Hex(names[0].substr(7))) << names[0];
  EXPECT_EQ(store.RecordPath(hostile), folder / names[0]);
  EXPECT_EQ(store.Highest(hostile), 6u);
}

TEST_F(SerialStoreTest, ADamagedRecordIsAnErrorNotAFreshStart) {
  for (const std::string content : {"", "\n", "12x\n", "-1\n", "99999999999999999999\n", " 5\n"}) {
    SCOPED_TRACE(content);
    test::WriteFile(store.RecordPath(kUrl), content);
    try {
      store.Highest(kUrl);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
      EXPECT_THAT(error.Message(), HasSubstr(store.RecordPath(kUrl).string()));
      EXPECT_THAT(error.Message(), HasSubstr("delete it"));
    }
    EXPECT_THROW(store.Accept(kUrl, 10), EInOutError);
  }
}

TEST_F(SerialStoreTest, AFolderThatCannotBeMadeIsAnError) {
  test::WriteFile(dir / "state", "a file in the way");
  EXPECT_EQ(store.Highest(kUrl), 0u);
  EXPECT_THROW(store.Accept(kUrl, 1), EInOutError);
}

}  // namespace
}  // namespace tarn
