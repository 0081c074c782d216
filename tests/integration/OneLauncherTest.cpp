#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/ChildProcess.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"
#include "tests/common/XServer.h"
#include "tests/integration/Headless.h"
#include "tests/integration/XWindows.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

const std::string kLauncher = std::string(TARN_BIN_DIR) + "/tarn-updater";

// Two game folders whose launchers share one user's state folder, where the
// folders' locks live.
struct OneLauncher : ::testing::Test {
  test::TempDir root;
  fs::path first = root / "first", second = root / "second", home = root / "home",
           state = root / "state";

  OneLauncher() {
    for (const auto& folder : {first, second, home}) fs::create_directories(folder);
  }
  static void WriteOptions(const fs::path& folder, const std::string& patchUrl) {
    WriteFile(folder / "options.ini", "[main]\nPatchUrl=" + patchUrl + "\n");
  }
  std::unique_ptr<test::ChildProcess> StartTerminal(const fs::path& folder,
                                                    const test::OutputFile& err) const {
    return std::make_unique<test::ChildProcess>(std::vector<std::string>{kLauncher, "--no-window"},
                                                folder, test::HeadlessEnvironment(home, state),
                                                test::StandardStreams{-1, err.Descriptor()});
  }
  test::Finished RunTerminal(const fs::path& folder) const {
    return test::RunToEnd({kLauncher, "--no-window"}, folder,
                          test::HeadlessEnvironment(home, state), root.Path());
  }
  int LogLines(const std::string& event) const {
    std::ifstream log(state / "TarnUpdater/launcher.log");
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line.find(event) != std::string::npos;
    return count;
  }
};

// A terminal run ends by itself, so a second one in its folder waits for it
// rather than failing; one in another folder runs beside it; and a holder
// that is killed blocks nobody.
TEST_F(OneLauncher, TerminalRunsOfOneFolderTakeTurnsAndAKilledOneBlocksNobody) {
  test::TempDir served;
  test::PatchSet patch(served.Path());
  patch.Add("files_critical", "data.txt", "game data");
  patch.Publish();
  test::HttpTestServer server;
  server.ServeDirectory(served.Path());
  // The first run hangs in the list's download, holding its folder.
  const std::string list = ReadFile(served / "files.lst.bz2");
  server.Set("/files.lst.bz2", test::Reply::Faulty(test::Fault::kStallMidBody, list, 10));
  WriteOptions(first, server.Url("/"));
  WriteOptions(second, server.Url("/"));

  const test::OutputFile holderErr(root / "holder.err"), waiterErr(root / "waiter.err");
  auto holder = StartTerminal(first, holderErr);
  ASSERT_TRUE(test::WaitUntil([&] { return server.RequestCount("/files.lst.bz2") == 1; }));
  server.Set("/files.lst.bz2", test::Reply::Ok(list));

  const auto beside = RunTerminal(second);
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(ReadFile(second / "data.txt"), "game data");

  auto waiter = StartTerminal(first, waiterErr);
  ASSERT_TRUE(test::WaitUntil([&] { return !waiterErr.Text().empty(); }));
  EXPECT_EQ(waiterErr.Text(), "Waiting for the launcher running in this game folder..\n");
  EXPECT_FALSE(fs::exists(first / "data.txt"));
  EXPECT_EQ(server.RequestCount("/files.lst.bz2"), 2) << "only the holder's and the other's";

  holder->Kill();
  EXPECT_EQ(waiter->WaitFor(2min), 0) << waiterErr.Text();
  EXPECT_EQ(ReadFile(first / "data.txt"), "game data");
}

// A launcher started where a window works brings that window to the front
// and ends; a terminal run there says why it cannot run and ends with 2. Two
// folders each have their window meanwhile.
TEST_F(OneLauncher, ASecondLauncherBringsTheWindowOfItsFolderToTheFront) {
  test::XServer x;
  test::XWindows windows(x.Display());
  // Runs fail at once and the windows stay.
  const test::RefusingPort nobody;
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(nobody.Port()) + "/";
  WriteOptions(first, unreachable);
  WriteOptions(second, unreachable);
  const auto startWindow = [&](const fs::path& folder) {
    return std::make_unique<test::ChildProcess>(
        std::vector<std::string>{kLauncher}, folder,
        std::vector<std::string>{
            "DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb", "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_STATE_HOME=" + state.string()});
  };
  const auto mainWindowOf = [&](const test::ChildProcess& launcher) {
    test::XWindowId found = 0;
    test::WaitUntil(
        [&] { return (found = windows.MappedTopLevel(launcher.Pid(), 832, 421)) != 0; });
    return found;
  };

  auto firstLauncher = startWindow(first);
  const test::XWindowId firstWindow = mainWindowOf(*firstLauncher);
  ASSERT_NE(firstWindow, 0u);
  auto secondLauncher = startWindow(second);
  const test::XWindowId secondWindow = mainWindowOf(*secondLauncher);
  ASSERT_NE(secondWindow, 0u) << "a launcher in another folder runs beside the first";
  // Each run's end shows its window again: only then is the order ours to set.
  ASSERT_TRUE(test::WaitUntil([&] { return LogLines("  result: ") == 2; }));
  x.XDoTool({"windowraise", std::to_string(secondWindow)});
  ASSERT_TRUE(test::WaitUntil([&] { return windows.IsAbove(secondWindow, firstWindow); }));

  const auto terminal = RunTerminal(first);
  EXPECT_EQ(terminal.status, 2);
  EXPECT_EQ(terminal.err, "ERROR: a launcher window is open in this game folder\n");
  EXPECT_TRUE(windows.IsAbove(secondWindow, firstWindow)) << "a terminal run raises nothing";

  auto third = startWindow(first);
  EXPECT_EQ(third->WaitFor(30s), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return windows.IsAbove(firstWindow, secondWindow); }))
      << "the first folder's window did not come to the front";
  EXPECT_EQ(LogLines("brought the window to the front"), 1);
  EXPECT_FALSE(firstLauncher->WaitFor(0ms).has_value()) << "the first window still runs";
}

}  // namespace
}  // namespace tarn
