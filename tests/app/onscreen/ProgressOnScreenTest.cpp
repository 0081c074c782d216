#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/MainWindow.h"
#include "controls/ALProgressBar.h"
#include "platform/gui/Application.h"
#include "platform/gui/SmoothLabel.h"
#include "platform/gui/qt/Widgets.h"
#include "platform/handover/Handover.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// The launcher's window on a real X server while a file trickles in: the
// bar the player sees moves within the file, and the caption gives a speed.
TEST(ProgressOnScreen, BarAndCaptionMoveWhileOneFileTricklesIn) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  test::TempDir game, served, config;
  test::HttpTestServer server;
  server.ServeDirectory(served.Path());
  test::PatchSet patch(served.Path());
  const std::string content = test::RandomBytes(60'000);
  patch.Add("files_critical", "maps\\slow.dat", content);
  patch.Publish();
  // About a second and a half on the way.
  test::Reply trickle =
      test::Reply::Faulty(test::Fault::kTrickle, test::ReadFile(served / "maps/slow.dat.bz2"), 0);
  trickle.trickleEvery = 25ms;
  trickle.trickleBytes = 1024;
  server.Set("/maps/slow.dat.bz2", trickle);
  test::WriteFile(game / "options.ini",
                  "[main]\nLauncherTitle=Tarn\nPatchUrl=" + server.Url("/") + "\n");
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  const test::ScopedCurrentDir here(game.Path());

  THandover handover;
  TFMain form(handover);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt::QtWidget(form)));

  // What the player could read, a few times per frame.
  std::set<int> barOnTheWay;
  std::vector<std::pair<std::string, std::string>> captions;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!form.DBAdvSmoothLabel1->Caption().starts_with("Downloading..")) return;
    const int position = form.ALProgressBar1->Position();
    if (position > 0 && position < form.ALProgressBar1->Max()) barOnTheWay.insert(position);
    captions.emplace_back(form.DBAdvSmoothLabel1->Caption(), form.DBAdvSmoothLabel2->Caption());
  });
  look.start(10);
  EXPECT_TRUE(QTest::qWaitFor([] { return GFilesThread::IsRunBusy(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([] { return !GFilesThread::IsRunBusy(); }, 30000));
  look.stop();

  EXPECT_EQ(test::ReadFile(game / "maps/slow.dat"), content);
  EXPECT_GE(barOnTheWay.size(), 5U) << "the visible bar moves within the one file";
  // The speed beside the status, the path alone on the right.
  bool speedShown = false;
  for (const auto& [status, detail] : captions) {
    speedShown |= status.starts_with("Downloading..  ") &&
                  status.find("B/s") != std::string::npos && detail == "maps\\slow.dat";
  }
  EXPECT_TRUE(speedShown) << (captions.empty()
                                  ? "no caption"
                                  : captions.back().first + "|" + captions.back().second);
  ::unsetenv("XDG_CONFIG_HOME");
  Application()->CancelTermination();
}

}  // namespace
}  // namespace tarn
