// Preparing files ahead never runs the disk out where one file at a time
// would not: on a small disk, the entries ahead wait or give way to the
// earliest, and only an earliest file that does not fit alone fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/SmallDisk.h"
#include "tests/update/UpdateRunFixture.h"
#include "update/install/FetchAhead.h"
#include "update/list/PatchList.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::UpdateRun;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr int kFiles = 10;
constexpr std::size_t kSize = kMiB / 2;

std::string Name(int i) { return "f" + std::to_string(100 + i) + ".dat"; }

struct Room {
  const char* name;
  bool realDisk;             // a mounted small disk, else one simulated over the game folder
  std::uint64_t freeBeyond;  // free beyond what the disk keeps, before the pass
  bool fits;                 // one file at a time fits: its download and its unpacked file
};

class RoomAhead : public UpdateRun, public ::testing::WithParamInterface<Room> {
 protected:
  // The disk's size that leaves freeBeyond free past what it keeps, with
  // what the game holds now.
  static std::uint64_t DiskSize(std::uint64_t used, std::uint64_t freeBeyond) {
    return (used + freeBeyond) * 20 / 19;
  }
};

TEST_P(RoomAhead, WaitsForTheFilesBeforeInsteadOfFailing) {
  const Room& c = GetParam();
  std::vector<PatchEntry> entries;
  std::vector<std::string> olds, news;
  for (int i = 0; i < kFiles; ++i) {
    olds.push_back(test::RandomBytes(kSize, static_cast<std::uint32_t>(1000 + i)));
    news.push_back(test::RandomBytes(kSize, static_cast<std::uint32_t>(i + 1)));
    entries.push_back(ReadFilesEntry(patch.Add("files_critical", Name(i), news.back())));
  }
  // The first file is slow, so that every other one could get ahead of it.
  test::Reply slow = test::Reply::Faulty(test::Fault::kTrickle,
                                         test::ReadFile(served / (Name(0) + ".bz2")), kSize / 2);
  slow.trickleEvery = 10ms;
  slow.trickleBytes = 4 * 1024;
  server.Set("/" + Name(0) + ".bz2", std::move(slow));

  std::optional<test::SmallDisk> disk;
  TFetchAhead::Limits limits;
  limits.RoomStep = 64 * 1024;
  if (c.realDisk) {
    disk.emplace(game, DiskSize(kFiles * kSize, c.freeBeyond));
    if (!disk->Mounted()) GTEST_SKIP() << disk->WhyNot();
  }
  for (int i = 0; i < kFiles; ++i)
    test::WriteFile(game / Name(i), olds[static_cast<std::size_t>(i)]);
  const std::uint64_t size = DiskSize(test::BytesBelow(game), c.freeBeyond);
  if (!c.realDisk) {
    limits.Disk = [this, size](const std::string&) { return test::SimulatedDisk(game, size); };
  }

  std::vector<EntryResult> results;
  {
    const test::ScopedCurrentDir here(game);
    TFetchAhead ahead(entries, GetCurrentDir() + "\\", {server.Url("/")}, 0, limits);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      auto prepared = ahead.Take(i);
      results.push_back(prepared.Result);
      if (prepared.Result.Result != EntryResult::Status::Installed) break;
      prepared.File->Commit();
    }
  }
  std::string tree;
  for (int i = 0; i < kFiles; ++i) tree += Name(i) + "\n";
  EXPECT_EQ(test::ListTree(game), tree) << "nothing is left behind";
  if (c.fits) {
    ASSERT_EQ(results.size(), entries.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results[i].Result, EntryResult::Status::Installed) << results[i].Reason;
      EXPECT_TRUE(Game(Name(static_cast<int>(i))) == news[i]) << Name(static_cast<int>(i));
    }
  } else {
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Result, EntryResult::Status::DiskFull);
    EXPECT_EQ(results[0].Reason, "disk full: " + Name(0));
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_TRUE(Game(Name(i)) == olds[static_cast<std::size_t>(i)]) << "changed: " << Name(i);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, RoomAhead,
    ::testing::Values(Room{"SimulatedRoomForOneAndAHalfFiles", false, 3 * kSize, true},
                      Room{"SimulatedRoomForLessThanOneFile", false, 3 * kSize / 2, false},
                      Room{"SmallDiskWithRoomForOneAndAHalfFiles", true, 3 * kSize, true},
                      Room{"SmallDiskWithRoomForLessThanOneFile", true, 3 * kSize / 2, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace tarn
