/*
 * Starts the built tarn-updater on an X server with new game and home folders, then answers its
 * message box by keyboard. FindWindow polls for the box, whose id the key press needs; exit status
 * and both folders are checked after the process ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"
#include "tests/common/XServer.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::TempDir;
using test::XServer;

// The first window with exactly this title, waiting for it to appear.
std::string FindWindow(const XServer& x, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string ids = x.XDoTool({"search", "--onlyvisible", "--name", "^" + title + "$"});
    // The search can print several ids, one per line; with no newline, find gives npos and substr
    // keeps the whole text.
    if (!ids.empty()) return ids.substr(0, ids.find('\n'));
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

TEST(LauncherProcess, WithoutOptionsIniShowsTheMessageAndExitsCleanlyAfterOk) {
  XServer x;
  TempDir game, home;
  ChildProcess launcher(
      {std::string(TARN_BIN_DIR) + "/tarn-updater"}, game.Path(),
      {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb", "HOME=" + home.Path().string(),
       "XDG_CONFIG_HOME=" + (home / "config").string()});
  const std::string box = FindWindow(x, "TarnUpdater");
  ASSERT_FALSE(box.empty()) << "no message box appeared";
  EXPECT_FALSE(launcher.WaitFor(500ms)) << "it waits for the box to be answered";

  // --sync returns once the box has the focus, so Return is not sent too early.
  x.XDoTool({"windowfocus", "--sync", box});
  x.XDoTool({"key", "Return"});
  const auto status = launcher.WaitFor(15s);
  ASSERT_TRUE(status.has_value()) << "still running after OK";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(test::ListTree(game.Path()), "");
  EXPECT_EQ(test::ListTree(home.Path()), "");
}

}  // namespace
}  // namespace tarn
