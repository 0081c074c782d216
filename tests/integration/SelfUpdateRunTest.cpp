#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "tests/common/ChildProcess.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// The replacement is not our child: it is ended by id when the test is over.
struct KillOnExit {
  pid_t pid = 0;
  ~KillOnExit() {
    if (pid > 0) ::kill(pid, SIGKILL);
  }
};

// The launcher finds a different build of itself in the list, fetches it and
// hands over to the script, which ends the launcher and starts the new build.
TEST(SelfUpdateRun, LauncherIsReplacedByTheBuildTheListNames) {
  const fs::path bin = TARN_BIN_DIR;
  test::TempDir game, served, home;
  // A name of its own, so that ending "every process of that name" touches
  // no other test's launcher.
  const std::string name = "launcher-" + std::to_string(::getpid());
  fs::copy_file(bin / "tarn-updater", game / name);
  const std::string newBuild = ReadFile(bin / "tarn_fake_app_new");

  test::HttpTestServer server;
  server.ServeDirectory(served.Path());
  test::PatchSet patch(served.Path());
  patch.Add("self", name, newBuild);
  patch.Add("files_critical", "data.txt", "game data");
  patch.Publish();
  test::WriteFile(game / "options.ini", "[main]\nPatchUrl=" + server.Url("/") + "\n");

  test::ChildProcess launcher({(game / name).string()}, game.Path(),
                              {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.Path().string(),
                               "XDG_CONFIG_HOME=" + (home / "config").string()});
  EXPECT_EQ(launcher.WaitFor(std::chrono::seconds(30)), 128 + SIGKILL);

  KillOnExit fresh;
  ASSERT_TRUE(test::WaitUntil([&] {
    std::error_code ec;
    if (!fs::exists(game / "app.state", ec)) return false;
    std::string flavour;
    std::istringstream(ReadFile(game / "app.state")) >> flavour >> fresh.pid;
    return flavour == "new" && !fs::exists(game / "Update.bat", ec);
  }));
  const fs::path process = "/proc/" + std::to_string(fresh.pid);
  EXPECT_EQ(fs::read_symlink(process / "exe"), fs::canonical(game / name));
  EXPECT_EQ(ReadFile(game / name), newBuild);
  EXPECT_FALSE(fs::exists(game / "files.lst"));
  EXPECT_FALSE(fs::exists(game / (name + ".New")));
  EXPECT_EQ(server.RequestCount("/" + name + ".bz2"), 1);
}

// A new build that cannot start (as one missing a library ends) is refused
// before anything replaces the launcher: the running launcher stays, says
// why, and its file is the same.
TEST(SelfUpdateRun, ANewBuildThatDoesNotStartLeavesTheLauncherRunning) {
  const fs::path bin = TARN_BIN_DIR;
  test::TempDir game, served, home;
  const std::string name = "launcher-" + std::to_string(::getpid());
  fs::copy_file(bin / "tarn-updater", game / name);
  const std::string running = ReadFile(game / name);

  test::HttpTestServer server;
  server.ServeDirectory(served.Path());
  test::PatchSet patch(served.Path());
  patch.Add("self", name, ReadFile(bin / "tarn_fake_app_broken"));
  patch.Publish();
  test::WriteFile(game / "options.ini", "[main]\nPatchUrl=" + server.Url("/") + "\n");

  const fs::path log = home / "state/TarnUpdater/launcher.log";
  test::ChildProcess launcher({(game / name).string()}, game.Path(),
                              {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.Path().string(),
                               "XDG_CONFIG_HOME=" + (home / "config").string(),
                               "XDG_STATE_HOME=" + (home / "state").string()});
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        std::error_code ec;
        return fs::exists(log, ec) && ReadFile(log).find("result: ") != std::string::npos;
      },
      std::chrono::seconds(60)));
  EXPECT_NE(ReadFile(log).find("result: failed: launcher update refused: the new build does not "
                               "start (exit status 127)"),
            std::string::npos);
  EXPECT_NE(ReadFile(log).find("libtarn-missing.so.1"), std::string::npos);
  EXPECT_FALSE(launcher.WaitFor(std::chrono::milliseconds(0))) << "still running";
  EXPECT_EQ(ReadFile(game / name), running);
  EXPECT_EQ(test::ListTree(game.Path()), name + "\noptions.ini\n");
}

}  // namespace
}  // namespace tarn
