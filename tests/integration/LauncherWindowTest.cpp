/*
 * Runs the built launcher as a separate process against an X server object of each test's own and
 * judges it from outside: by its X windows, the files in the game folder, the requests a loopback
 * HTTP server counts and its exit status. The options.ini that names the server has to be written
 * before the launcher starts. The window id, looked up by process and size, then feeds the outline
 * checks and the click that ends the run. Results appear at their own pace, so they are polled
 * with WaitUntil.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/ChildProcess.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"
#include "tests/common/XServer.h"
#include "tests/integration/XWindows.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::TempDir;
using test::XRect;
using test::XServer;
using test::XWindowId;
using test::XWindows;

// The size tells the main window from the launcher's other top-level windows, such as the balloon.
// If the artwork's size changes, WaitForMainWindow finds nothing and the tests stop at their
// ASSERT_NE.
constexpr int kWidth = 832, kHeight = 421;
// Relative to the window, not the screen. The point has to lie inside the window's outline, which
// the first test checks too, because a click outside the shape would go to whatever is beneath.
constexpr int kCloseMarkX = 803, kCloseMarkY = 26;

std::unique_ptr<ChildProcess> StartTrayHost(const XServer& x, const TempDir& home) {
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/trayer", "--edge", "top", "--align", "right",
                               "--widthtype", "request", "--height", "32"},
      home.Path(),
      std::vector<std::string>{"DISPLAY=" + x.Display(), "HOME=" + home.Path().string()});
}

// The program is started from the build folder with the game folder as its working directory, and
// that is where the tests put options.ini and look for the updated files.
std::unique_ptr<ChildProcess> StartLauncher(const XServer& x, const TempDir& game,
                                            const TempDir& home) {
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{std::string(TARN_BIN_DIR) + "/tarn-updater"}, game.Path(),
      std::vector<std::string>{
          "DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb", "HOME=" + home.Path().string(),
          "XDG_CONFIG_HOME=" + (home / "config").string(),
          // No session bus: the tray icon docks in the X tray, as on a plain desktop.
          "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
}

// Returns 0 when the wait runs out, because the result of WaitUntil is dropped and found keeps the
// last lookup. Callers must check for 0 before using the id.
XWindowId WaitForMainWindow(XWindows& windows, const ChildProcess& launcher) {
  XWindowId found = 0;
  test::WaitUntil(
      [&] { return (found = windows.MappedTopLevel(launcher.Pid(), kWidth, kHeight)) != 0; });
  return found;
}

// The shape is the union of its rectangles. An empty list contains no point, so the corner checks
// alone would pass on it; the inner points are what rule that out.
bool Inside(const std::vector<XRect>& shape, int x, int y) {
  for (const XRect& rect : shape) {
    if (rect.Contains(x, y)) return true;
  }
  return false;
}

// With --sync the click is sent only after the pointer has moved; otherwise it could land at the
// old position.
void ClickCloseMark(const XServer& x, XWindowId window) {
  x.XDoTool({"mousemove", "--sync", "--window", std::to_string(window), std::to_string(kCloseMarkX),
             std::to_string(kCloseMarkY), "click", "1"});
}

// The whole launcher on a real X server with a tray host: it brings the game
// up to date from a loopback patch server, announces it with a balloon, is
// cut to its artwork's outline, and keeps its tray icon across a restart of
// the tray host. The screen is saved as a picture for people to look at.
TEST(LauncherWindow, UpdatesTheGameAnnouncesItAndStaysShapedAndDocked) {
  XServer x;
  XWindows windows(x.Display());
  TempDir game, served, home;
  auto trayHost = StartTrayHost(x, home);
  ASSERT_TRUE(test::WaitUntil([&] { return windows.TrayHostPresent(); })) << "no tray host";

  test::PatchSet patch(served.Path());
  patch.SetRev("1");
  patch.Add("files_critical", "data\\core.dat", "core v2");
  patch.Add("files_normal", "maps\\valley.map", "valley v2");
  patch.Publish();
  test::HttpTestServer server;
  server.ServeDirectory(served.Path());
  // Only data exists beforehand, holding an old core.dat, so the run has to replace one file and
  // create the other together with its maps folder.
  fs::create_directory(game / "data");
  test::WriteFile(game / "data/core.dat", "core v1");
  test::WriteFile(game / "options.ini", "[main]\nLauncherTitle=Tarn Online\nPatchUrl=" +
                                            server.Url("/") + "\nTrayIconName=Tarn\n");

  auto launcher = StartLauncher(x, game, home);
  const XWindowId window = WaitForMainWindow(windows, *launcher);
  ASSERT_NE(window, 0u) << "the main window did not appear";

  EXPECT_TRUE(test::WaitUntil([&] {
    std::error_code ec;
    // The existence test comes first because valley.map is absent until the run has fetched it;
    // core.dat is there from the start.
    return fs::exists(game / "maps/valley.map", ec) &&
           test::ReadFile(game / "maps/valley.map") == "valley v2" &&
           test::ReadFile(game / "data/core.dat") == "core v2";
  })) << "the game files were not brought up to date";
  EXPECT_TRUE(test::WaitUntil([&] {
    return !windows.MappedTopLevelsOfType(launcher->Pid(), "TOOLTIP").empty();
  })) << "no balloon appeared";
  EXPECT_TRUE(test::WaitUntil([&] {
    return windows.HasWindowInside(launcher->Pid(), trayHost->Pid());
  })) << "the tray icon is not docked";

  const std::vector<XRect> shape = windows.BoundingShape(window);
  // Valid points run from 0,0 to 831,420, so a plain 832 by 421 rectangle would contain all five
  // and fail here. The last one, 831,200, shows that the right-hand column is cut away between the
  // corners as well.
  for (const auto& [cornerX, cornerY] :
       {std::pair{0, 0}, {829, 0}, {0, 420}, {829, 420}, {831, 200}}) {
    EXPECT_FALSE(Inside(shape, cornerX, cornerY)) << cornerX << "," << cornerY;
  }
  for (const auto& [innerX, innerY] :
       {std::pair{415, 200}, {716, 310}, {kCloseMarkX, kCloseMarkY}}) {
    EXPECT_TRUE(Inside(shape, innerX, innerY)) << innerX << "," << innerY;
  }

  fs::create_directories(TARN_ARTEFACT_DIR);
  const std::string picture = std::string(TARN_ARTEFACT_DIR) + "/launcher-window.png";
  // Starts as a failure, so the check below passes only if a real exit status of 0 is stored.
  int status = -1;
  test::CaptureOutput(
      {"/usr/bin/env", "DISPLAY=" + x.Display(), "import", "-window", "root", picture}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_GT(fs::file_size(picture), 0u);

  trayHost->Kill();
  // The old host is killed first because an X screen's tray has one owner at a time. The lambda
  // below holds trayHost by reference and so asks about the new process's id.
  trayHost = StartTrayHost(x, home);
  EXPECT_TRUE(test::WaitUntil([&] {
    return windows.HasWindowInside(launcher->Pid(), trayHost->Pid());
  })) << "the tray icon did not come back to the restarted tray host";

  ClickCloseMark(x, window);
  EXPECT_EQ(launcher->WaitFor(20s), 0);
}

// A run stuck in a download that never ends does not hold the program: the
// close mark ends it at once and cleanly.
TEST(LauncherWindow, ClosingWhileTheDownloadStallsEndsTheProcessAtOnce) {
  XServer x;
  XWindows windows(x.Display());
  TempDir game, home;
  test::HttpTestServer server;
  server.Set("/files.lst.bz2",
             test::Reply::Faulty(test::Fault::kStallMidBody, std::string(8192, 'x'), 1000));
  test::WriteFile(game / "options.ini", "[main]\nPatchUrl=" + server.Url("/") + "\n");

  auto launcher = StartLauncher(x, game, home);
  const XWindowId window = WaitForMainWindow(windows, *launcher);
  ASSERT_NE(window, 0u) << "the main window did not appear";
  // Clicking before the request has arrived would only show that an idle launcher can be closed.
  ASSERT_TRUE(test::WaitUntil([&] { return server.RequestCount("/files.lst.bz2") == 1; }));

  ClickCloseMark(x, window);
  // Empty if the process still runs after 10 seconds, hence the ASSERT before it is dereferenced.
  const auto status = launcher->WaitFor(10s);
  ASSERT_TRUE(status.has_value()) << "the launcher still runs after its window was closed";
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace tarn
