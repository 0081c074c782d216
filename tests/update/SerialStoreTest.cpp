#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "support/Sha256File.h"
#include "tests/common/TempDir.h"
#include "update/list/SerialStore.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

ListSource Source(std::uint8_t keyByte, std::string channel) {
  ListSource source;
  source.Key.fill(keyByte);
  source.Channel = std::move(channel);
  return source;
}

const ListSource kMain = Source(1, "main");

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

struct SerialStoreTest : ::testing::Test {
  test::TempDir dir;
  fs::path folder = dir / "state/TarnUpdater";
  SerialStore store{folder};
};

TEST_F(SerialStoreTest, KeepsTheHighestSerialPerKeyAndChannel) {
  EXPECT_EQ(store.Highest(kMain), 0u);
  store.Accept(kMain, 7);
  EXPECT_EQ(store.Highest(kMain), 7u);
  store.Accept(kMain, 3);
  EXPECT_EQ(store.Highest(kMain), 7u) << "a lower serial never replaces a higher one";

  const ListSource beta = Source(1, "beta");
  const ListSource otherKey = Source(2, "main");
  EXPECT_EQ(store.Highest(beta), 0u);
  EXPECT_EQ(store.Highest(otherKey), 0u);
  store.Accept(beta, 2);
  store.Accept(otherKey, 5);
  EXPECT_EQ(SerialStore(folder).Highest(kMain), 7u);
  EXPECT_EQ(SerialStore(folder).Highest(beta), 2u);
  EXPECT_EQ(SerialStore(folder).Highest(otherKey), 5u);
}

TEST_F(SerialStoreTest, RecordsAreNamedByDigestAndReplacedWhole) {
  store.Accept(kMain, 5);
  store.Accept(kMain, 6);
  const auto names = Names(folder);
  ASSERT_EQ(names.size(), 1u) << "no temporary file is left behind";
  // (GoogleTest's regular expressions on Windows know no classes.)
  EXPECT_TRUE(names[0].starts_with("accepted-") && IsSha256Hex(names[0].substr(9))) << names[0];
  EXPECT_EQ(store.RecordPath(kMain), folder / names[0]);
  EXPECT_EQ(store.Highest(kMain), 6u);
  EXPECT_NE(store.RecordPath(Source(1, "mai")), store.RecordPath(kMain));
}

TEST_F(SerialStoreTest, ADamagedRecordIsAnErrorNotAFreshStart) {
  for (const std::string content : {"", "\n", "12x\n", "-1\n", "99999999999999999999\n", " 5\n"}) {
    SCOPED_TRACE(content);
    test::WriteFile(store.RecordPath(kMain), content);
    try {
      store.Highest(kMain);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
      EXPECT_THAT(error.Message(), HasSubstr(store.RecordPath(kMain).string()));
      EXPECT_THAT(error.Message(), HasSubstr("delete it"));
    }
    EXPECT_THROW(store.Accept(kMain, 10), EInOutError);
  }
}

TEST_F(SerialStoreTest, AFolderThatCannotBeMadeIsAnError) {
  test::WriteFile(dir / "state", "a file in the way");
  EXPECT_EQ(store.Highest(kMain), 0u);
  EXPECT_THROW(store.Accept(kMain, 1), EInOutError);
}

// Earlier launchers named a record after the digest of an address and kept
// the address in it; those go, and nothing else does.
TEST_F(SerialStoreTest, RemovesTheRecordsKeptPerAddressAndNothingElse) {
  EXPECT_TRUE(store.RemoveAddressRecords().empty()) << "no folder yet";
  const std::string digest(64, 'c');
  test::WriteFile(folder / ("serial-" + digest), "12\nhttp://user:pass@example.org/\n");
  test::WriteFile(folder / ("serial-" + std::string(64, '0')), "3\n");
  for (const std::string& kept : std::vector<std::string>{
           "serial-" + digest + ".bak", "serial-" + digest.substr(1),
           "serial-" + std::string(64, 'E'), "launcher.log", "Serial-" + std::string(64, 'd')}) {
    test::WriteFile(folder / kept, "x");
  }
  store.Accept(kMain, 4);
  EXPECT_TRUE(store.RemoveAddressRecords().empty());
  EXPECT_THAT(Names(folder),
              UnorderedElementsAre("serial-" + digest + ".bak", "serial-" + digest.substr(1),
                                   "serial-" + std::string(64, 'E'), "launcher.log",
                                   "Serial-" + std::string(64, 'd'),
                                   store.RecordPath(kMain).filename().string()));
  EXPECT_EQ(store.Highest(kMain), 4u);
}

}  // namespace
}  // namespace tarn
