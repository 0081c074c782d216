#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/common/BZip2Data.h"
#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Md5Hex;
using test::ReadFile;
using test::UpdateRun;
using test::WriteFile;
using ::testing::ElementsAreArray;

constexpr const char* kOld = "old content";
constexpr const char* kNew = "new content";

// Each cause of failure as a whole run: the game holds keep.dat in its old
// version, which the list would replace; whatever goes wrong, the run says so
// and the old file stays exactly as it was.
struct FailureCase {
  const char* name;
  std::function<void(UpdateRun&)> arrange;
  const char* reason;
  bool refuseConnections = false;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

void ListKeep(UpdateRun& run) {
  run.patch.Add("files_critical", "keep.dat", kNew);
  run.patch.Publish();
}

std::string ListWith(const std::string& lines) {
  return "[settings]\nRev|0\n[/settings]\n[files_critical]\n" + lines + "\n[/files_critical]\n";
}

const FailureCase kFailures[] = {
    {"listUnreachable", ListKeep, "patch server unreachable", true},
    {"listNotBZip2",
     [](UpdateRun& run) { WriteFile(run.served / "files.lst.bz2", "<html>not found</html>"); },
     "patch list damaged"},
    {"listWithoutRev",
     [](UpdateRun& run) {
       run.patch.PublishText("[files_critical]\nkeep.dat|" + Md5Hex(kNew) +
                             "|11\n[/files_critical]\n");
     },
     "patch list damaged"},
    {"entryMalformed", [](UpdateRun& run) { run.patch.PublishText(ListWith("keep.dat|1")); },
     "damaged list entry: keep.dat|1"},
    {"unsafePath",
     [](UpdateRun& run) {
       run.patch.Put("escape", kNew);
       run.patch.PublishText(ListWith("..\\escape|" + Md5Hex(kNew) + "|11"));
     },
     "damaged list entry: ..\\escape"},
    {"downloadNeverComes",
     [](UpdateRun& run) {
       ListKeep(run);
       run.server.Set("/keep.dat.bz2", test::Reply::Faulty(test::Fault::kCloseWithoutReply));
     },
     "download failed: keep.dat"},
    {"contentNotAsListed",
     [](UpdateRun& run) {
       ListKeep(run);
       WriteFile(run.served / "keep.dat.bz2", test::BZip2Compress("tampered content"));
     },
     "damaged download: keep.dat"},
    {"selfBuildNotAsListed",
     [](UpdateRun& run) {
       run.patch.Add("self", "launcher", "the listed build");
       run.patch.Add("files_critical", "keep.dat", kOld);
       run.patch.Publish();
       WriteFile(run.served / "launcher.bz2", test::BZip2Compress("another build"));
     },
     "launcher update failed"},
    {"localWriteError",
     [](UpdateRun& run) {
       ListKeep(run);
       // The download target cannot be created: a folder of the player's holds its name.
       WriteFile(run.game / "keep.dat.bz2" / "inside", "x");
     },
     "cannot write keep.dat"},
};

class RunFailure : public UpdateRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunFailure, SaysWhyKeepsTheOldFilesAndLeavesNothingBehind) {
  WriteFile(game / "launcher", "the running build");
  WriteFile(game / "keep.dat", kOld);
  GetParam().arrange(*this);
  const std::string treeBefore = test::ListTree(game);
  if (GetParam().refuseConnections) {
    test::RefusingPort refused;
    RunUpdate(false, "http://127.0.0.1:" + std::to_string(refused.Port()) + "/");
  } else {
    RunUpdate();
  }
  const std::string reason = GetParam().reason;
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding(reason)));
  EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "updated"), 0);
  EXPECT_EQ(Game("keep.dat"), kOld);
  EXPECT_EQ(Game("launcher"), "the running build");
  EXPECT_EQ(test::ListTree(game), treeBefore) << "no temporaries, no download targets";
  EXPECT_FALSE(fs::exists(game / "Update.bat"));
  EXPECT_EQ(LastLogLine(), "result: failed: " + reason);
}

INSTANTIATE_TEST_SUITE_P(Causes, RunFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// A served build that never matches its entry is fetched once per run and
// never handed to a script, so the launcher cannot restart itself in a loop.
TEST_F(UpdateRun, SelfBuildThatNeverMatchesIsFetchedOncePerRunAndNeverStarted) {
  patch.Add("self", "launcher", "the listed build");
  patch.Publish();
  WriteFile(served / "launcher.bz2", test::BZip2Compress("another build"));
  WriteFile(game / "launcher", "the running build");
  for (int run = 1; run <= 2; ++run) {
    RunUpdate();
    EXPECT_EQ(Fetches("/launcher.bz2"), run);
    EXPECT_FALSE(fs::exists(game / "Update.bat"));
    EXPECT_FALSE(fs::exists(game / "launcher.New"));
  }
}

// The launcher that the script has just started does not try again.
TEST_F(UpdateRun, LauncherStartedByTheScriptDoesNotReplaceItselfAgain) {
  patch.Add("self", "launcher", "the listed build");
  patch.Add("files_critical", "keep.dat", kNew);
  patch.Publish();
  WriteFile(game / "launcher", "the running build");
  RunUpdate(false, {}, true);
  EXPECT_EQ(Fetches("/launcher.bz2"), 0);
  EXPECT_EQ(Game("keep.dat"), kNew) << "the game files are still brought up to date";
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("launcher update failed")));
}

// The script's quoted del lines cannot carry a '"': the update is refused
// before anything is fetched, instead of restarting the old launcher forever.
TEST_F(UpdateRun, GameFolderWithAQuoteRefusesTheSelfUpdate) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows folder names hold no '\"'";
#endif
  game = scratch / "ga\"me";
  fs::create_directories(game);
  patch.Add("self", "launcher", "the listed build");
  patch.Publish();
  WriteFile(game / "launcher", "the running build");
  RunUpdate();
  EXPECT_EQ(Fetches("/launcher.bz2"), 0);
  EXPECT_FALSE(fs::exists(game / "Update.bat"));
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("launcher update refused")));
}

}  // namespace
}  // namespace tarn
