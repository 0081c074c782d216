// Bodies bounded by what the list says: a download stops at its listed size
// and a margin (exactly at it for a signed list), a trickle cannot spend the
// margin, and the disk keeps its free space.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os/DiskSpace.h"
#include "platform/os/Errors.h"
#include "tests/common/SmallDisk.h"
#include "tests/update/DownloadFixture.h"
#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Kind = DownloadOutcome::Kind;

// Unsigned 64-bit, like the listed sizes it is added to.
constexpr std::uint64_t kMiB = 1024 * 1024;

using BoundedBody = test::DownloadFixture;

// One served body against one bound. Without lengthSent the client isn't told the size beforehand,
// so an excess shows only while the bytes are counted in.
struct Sized {
  const char* name;
  std::uint64_t listed;
  bool exact;
  std::uint64_t served;
  bool lengthSent;
  Kind kind;
};

class BodySize : public BoundedBody, public ::testing::WithParamInterface<Sized> {};

// Serves a body of the given size and expects a file on disk only when the outcome is Saved. An
// oversized body must also leave the request count at one, since trying again cannot help.
TEST_P(BodySize, StopsAtTheListedSizeAndItsMargin) {
  const Sized& c = GetParam();
  Reply reply = Reply::Ok(test::RandomBytes(c.served));
  reply.lengthSent = c.lengthSent;
  server.Set("/f", std::move(reply));
  FetchTerms terms;
  terms.Bound = BodyBound{c.listed, c.exact};
  const DownloadOutcome outcome = Fetch(server.Url("/f"), "f", false, terms);
  EXPECT_EQ(outcome.Result, c.kind) << outcome.Reason;
  EXPECT_EQ(std::filesystem::exists(dir / "f"), c.kind == Kind::Saved);
  if (c.kind == Kind::Oversized) {
    EXPECT_THAT(outcome.Reason, HasSubstr("larger than listed"));
    EXPECT_EQ(server.RequestCount("/f"), 1) << "no server sends less on a second try";
  }
}

// The cases fix the margin as the larger of 1 MiB and a quarter of the listed size. For 5000 bytes
// the quarter is only 1250, so up to 5000 + 1,048,576 bytes pass and one more fails; for 8 MiB the
// quarter is 2 MiB, so 10 MiB passes and 10 MiB + 1 fails. An exact bound has no margin: 5001
// bytes for 5000 already fail.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BodySize,
    ::testing::Values(
        Sized{"ExactAtItsSize", 5000, true, 5000, true, Kind::Saved},
        Sized{"ExactOneByteOver", 5000, true, 5001, true, Kind::Oversized},
        Sized{"ExactOneByteOverWithoutLength", 5000, true, 5001, false, Kind::Oversized},
        Sized{"WithinTheMargin", 5000, false, 5000 + kMiB, true, Kind::Saved},
        Sized{"PastTheMargin", 5000, false, 5001 + kMiB, true, Kind::Oversized},
        Sized{"PastTheMarginWithoutLength", 5000, false, 5001 + kMiB, false, Kind::Oversized},
        Sized{"AQuarterOfALargeFile", 8 * kMiB, false, 10 * kMiB, false, Kind::Saved},
        Sized{"PastAQuarterOfALargeFile", 8 * kMiB, false, 10 * kMiB + 1, false, Kind::Oversized}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// 20 KiB/s keeps the pace limit at bay; past its listed size the body has the
// idle limit to end, not the time the whole margin would take.
TEST_F(BoundedBody, ATrickleCannotSpendTheMargin) {
  ShortenStallLimits(300ms, 60s);
  Reply reply = Reply::Faulty(test::Fault::kTrickle, test::RandomBytes(600'000), 0);
  reply.trickleEvery = 100ms;
  reply.trickleBytes = 2048;
  server.Set("/f", std::move(reply));
  FetchTerms terms;
  // The first piece of 2048 bytes already passes the listed 1000, while the margin would allow
  // 1,049,576, more than the 600,000 bytes served. The size limit can thus never be met here, and
  // only the time limit can end the download. The whole body would take about 29 seconds.
  terms.Bound = BodyBound{1000, false};
  const DownloadOutcome outcome = Fetch(server.Url("/f"), "f", true, terms);
  EXPECT_EQ(outcome.Result, Kind::Oversized);
  // Tells this ending from the one by size, whose reason says "larger than listed".
  EXPECT_THAT(outcome.Reason, HasSubstr("still arriving"));
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

TEST_F(BoundedBody, ADownloadLeavesTheDiskItsFreeSpace) {
  test::SmallDisk disk(dir.Path(), 8 * kMiB);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  // The body is smaller than the disk, but storing it would not leave the space that has to stay
  // free.
  server.Set("/f", Reply::Ok(test::RandomBytes(6 * kMiB)));
  try {
    Fetch(server.Url("/f"), "f");
    ADD_FAILURE() << "the download filled the disk";
  } catch (const EInOutError& error) {
    EXPECT_TRUE(error.DiskFull());
    EXPECT_THAT(error.Message(), HasSubstr("Not enough free space")) << "ours, not the system's";
  }
  // Measured after the failure, so it also shows that the refused download has not kept the space
  // it took.
  const auto space = QueryDiskSpace(dir.SystemPath());
  ASSERT_TRUE(space);
  EXPECT_GE(space->Available, KeptFree(*space));
}

// In a whole run: the file fails with its reason, the old one stays, nothing
// is left behind, and the server is not read to the end.
struct Oversized {
  const char* name;
  bool lengthSent;
  // Added behind the genuine compressed file: kMiB + 1 is one byte past the margin of a small
  // file, and 64 MiB is far more than the client may read.
  std::uint64_t extra;  // beyond the listed size
};

class OversizedRun : public test::UpdateRun, public ::testing::WithParamInterface<Oversized> {};

TEST_P(OversizedRun, FailsTheFileAsLargerThanListed) {
  // An earlier copy must exist, so that the checks below can show that a failed download doesn't
  // touch it.
  test::WriteFile(game / "a.dat", "old");
  patch.Add("files_critical", "a.dat", "new content");
  patch.Publish();
  // The body begins with the published file, so its start is genuine and only the length is wrong.
  // It can be read only after Publish has put it there.
  std::string body = test::ReadFile(served / "a.dat.bz2") + test::RandomBytes(GetParam().extra);
  Reply reply = Reply::Ok(std::move(body));
  reply.lengthSent = GetParam().lengthSent;
  server.Set("/a.dat.bz2", std::move(reply));
  RunUpdate();
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("download larger than listed: a.dat")));
  EXPECT_EQ(Game("a.dat"), "old");
  EXPECT_EQ(test::ListTree(game), "a.dat\n");
  // The bound is loose because a server can send more than the client takes before it notices the
  // closed connection. It is still far below the 64 MiB of the endless case.
  EXPECT_LT(server.BytesSent(), 16 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(Bodies, OversizedRun,
                         ::testing::Values(Oversized{"Announced", true, kMiB + 1},
                                           Oversized{"EndlessWithoutLength", false, 64 * kMiB}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

using SmallDiskRun = test::UpdateRun;

TEST_F(SmallDiskRun, FailsAsDiskFullBeforeTheDiskIs) {
  test::SmallDisk disk(game, 8 * kMiB);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  // Written only once the small disk is in place, so that the old copy lies on it.
  test::WriteFile(game / "a.dat", "old");
  // Random bytes hardly compress, so both the download and the unpacked file are near 6 MiB.
  patch.Add("files_critical", "a.dat", test::RandomBytes(6 * kMiB));
  patch.Publish();
  RunUpdate();
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("disk full: a.dat")));
  EXPECT_EQ(Game("a.dat"), "old");
  EXPECT_EQ(test::ListTree(game), "a.dat\n");
  // The log lies under the state directory, not on the small disk. It carries the detailed
  // message, while the window shows only the short reason.
  EXPECT_THAT(test::ReadFile(state / "TarnUpdater/launcher.log"),
              HasSubstr("Not enough free space left on the disk"));
}

}  // namespace
}  // namespace tarn
