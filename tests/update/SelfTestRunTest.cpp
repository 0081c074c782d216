#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/os/ProgramStart.h"
#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::UpdateRun;
using test::WriteFile;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// A new build that cannot start (here: as a build missing a library ends)
// never replaces the working launcher, and is not fetched again until the
// list names another build.
TEST_F(UpdateRun, ANewBuildThatDoesNotStartIsRefusedAndNotFetchedAgain) {
  const std::string refused =
      "launcher update refused: the new build does not start (exit status 127)";
  patch.Add("self", "launcher", "#!/bin/sh\necho 'cannot open libtarn.so' >&2\nexit 127\n");
  patch.Add("files_critical", "keep.dat", "new content");
  patch.Publish();
  WriteFile(game / "launcher", "the running build");
  for (int run = 1; run <= 2; ++run) {
    RunUpdate();
    EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding(refused))) << run;
    EXPECT_EQ(Fetches("/launcher.bz2"), 1) << run;
    EXPECT_EQ(test::ListTree(game), "keep.dat\nlauncher\n") << "no .New, no Update.bat";
    EXPECT_EQ(Game("launcher"), "the running build");
    EXPECT_EQ(Game("keep.dat"), "new content") << "the game files are still updated";
    ASSERT_TRUE(window.finished);
    EXPECT_FALSE(window.finished->LauncherReplaced) << "no script is coming to end it";
  }
  EXPECT_THAT(ReadFile(state / "TarnUpdater/launcher.log"), HasSubstr("cannot open libtarn.so"));

  test::PatchSet next(served);
  next.Add("self", "launcher", "#!/bin/sh\nkill -SEGV $$\n");
  next.Publish();
  RunUpdate();
  EXPECT_EQ(Fetches("/launcher.bz2"), 2) << "another build is tried";
  EXPECT_EQ(LastLogLine(),
            "result: failed: launcher update refused: the new build does not start (ended by "
            "signal 11 (Segmentation fault))");
  EXPECT_EQ(Game("launcher"), "the running build");
}

// A build that passes its self-test is what Update.bat swaps in.
TEST_F(UpdateRun, ANewBuildThatStartsIsHandedToTheUpdateScript) {
  const std::string build = "#!/bin/sh\n[ \"$1\" = --self-test ] && exit 0\nexit 9\n";
  patch.Add("self", "launcher", build);
  patch.Publish();
  WriteFile(game / "launcher", "the running build");
  // Started, so that the script is left as written rather than carried out.
  SetCommandInterpreterProgram("/bin/true");
  RunUpdate();
  SetCommandInterpreterProgram("/proc/self/exe");
  EXPECT_EQ(LastLogLine(), "result: up to date");
  EXPECT_EQ(Game("launcher.New"), build);
  EXPECT_EQ(Game("launcher"), "the running build");
  EXPECT_THAT(Game("Update.bat"), HasSubstr("rename launcher.New launcher\r\n"));
  const std::string log = ReadFile(state / "TarnUpdater/launcher.log");
  EXPECT_THAT(log, HasSubstr("the new build passed its self-test"));
  EXPECT_THAT(log, HasSubstr("launcher update: Update.bat started"));
  // However fast the run, its front end knows the script is coming to end it.
  ASSERT_TRUE(window.finished);
  EXPECT_TRUE(window.finished->LauncherReplaced);
}

// A start that the machine refuses (here: an environment too large to hand
// to any program) says nothing of the build: it is tried again next time.
TEST_F(UpdateRun, AStartTheMachineRefusesIsNotHeldAgainstTheBuild) {
  patch.Add("self", "launcher", "#!/bin/sh\nexit 0\n");
  patch.Publish();
  WriteFile(game / "launcher", "the running build");
  ::setenv("TARN_TEST_BULK", std::string(200 * 1024, 'x').c_str(), 1);
  RunUpdate();
  ::unsetenv("TARN_TEST_BULK");
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("launcher update failed")));
  EXPECT_EQ(test::ListTree(game), "launcher\n");

  SetCommandInterpreterProgram("/bin/true");
  RunUpdate();
  SetCommandInterpreterProgram("/proc/self/exe");
  EXPECT_EQ(Fetches("/launcher.bz2"), 2) << "fetched and tried again";
  EXPECT_EQ(LastLogLine(), "result: up to date");
  EXPECT_TRUE(fs::exists(game / "launcher.New"));
}

}  // namespace
}  // namespace tarn
