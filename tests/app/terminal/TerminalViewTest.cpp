#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "app/terminal/TerminalView.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Style = TTerminalView::Style;

// A view writing to a string, on a clock the test moves.
struct View {
  explicit View(Style style, int width = 100) : view(out, style, width, [this] { return now; }) {}
  // The bar as last drawn.
  std::string LastDrawn() const {
    const std::string text = out.str();
    const auto start = text.rfind('\r');
    const auto end = text.rfind("\x1b[K");
    return start == std::string::npos || end < start ? "" : text.substr(start + 1, end - start - 1);
  }

  std::ostringstream out;
  TTerminalView::Clock::time_point now{};
  TTerminalView view;
};

// The check pass reports every file and the caption's speed changes every
// quarter second: a log gets a line for neither. Names from the list cannot
// steer the terminal.
TEST(TerminalView, PlainLinesComeOnePerStatusChange) {
  View v(Style::Lines);
  v.view.SetStatus("Looking for Updates..", "");
  v.view.SetStatus("", "");
  v.view.SetStatus("Checking files..", "");
  v.view.SetOverallMax(299);
  for (int i = 0; i < 300; ++i) {
    v.view.SetOverallPosition(i);
    v.view.SetStatus("Checking..", " file" + std::to_string(i));
  }
  v.view.SetStatus("Downloading..", "a\x1b[2Jb.dat");
  v.view.SetStatus("Downloading..", "a\x1b[2Jb.dat  4.2 MB/s, 7 s left");
  v.view.SetStatus("Update Failed", "disk full: a.dat");
  v.view.NotifyFailed("disk full: a.dat");
  v.view.RunFinished(RunOutcome::Failure("disk full: a.dat"));
  EXPECT_EQ(v.out.str(),
            "Looking for Updates..\nChecking files..\nChecking.. file0\n"
            "Downloading.. a\\x1b[2Jb.dat\nUpdate Failed: disk full: a.dat\n");
  ASSERT_TRUE(v.view.Outcome().has_value());
  EXPECT_EQ(v.view.Outcome()->Reason, "disk full: a.dat");
}

TEST(TerminalView, TheCheckPassCountsFiles) {
  View v(Style::Bar);
  v.view.SetStatus("Checking files..", "");
  v.view.SetOverallMax(299);
  v.now += 1s;
  v.view.SetOverallPosition(149);
  v.view.SetStatus("Checking..", " data\\a.dat");
  EXPECT_EQ(v.LastDrawn(), "[#########-----------]  150/300  Checking.. data\\a.dat");
}

// Bytes and speed of the download pass, whose bar counts KiB past the bar's
// 32-bit range; once every byte is in, no speed.
TEST(TerminalView, TheDownloadBarShowsBytesSpeedAndTimeLeft) {
  View v(Style::Bar);
  v.view.SetStatus("Downloading..", "data\\a.dat");
  v.view.SetTransferTotal(5'000'000'000);
  v.view.SetOverallMax(4'882'812);  // KiB
  v.now += 1s;
  v.view.SetOverallPosition(976'563);
  EXPECT_EQ(v.LastDrawn(),
            "[####----------------]  20%  1.0 GB / 5.0 GB  1000.0 MB/s, 4 s left  "
            "Downloading.. data\\a.dat");
  v.now += 1s;
  v.view.SetOverallPosition(4'882'812);
  v.view.SetStatus("Extracting..", "data\\a.dat");
  EXPECT_EQ(v.LastDrawn(),
            "[####################]  100%  5.0 GB / 5.0 GB  Extracting.. data\\a.dat");
  // A blank status ends the step and its bar.
  v.view.SetStatus("", "");
  EXPECT_EQ(v.out.str().substr(v.out.str().size() - 4), "\r\x1b[K");
}

// The line never wraps: the speed gives way first, then the middle of the
// path; the start of the caption and the file's name stay.
TEST(TerminalView, ALongPathLosesItsMiddleToTheWidth) {
  View v(Style::Bar, 60);
  v.view.SetStatus("Downloading..", "data\\maps\\northern\\ridge\\deep\\part001.tex");
  v.view.SetTransferTotal(1000);
  v.view.SetOverallMax(1000);
  v.now += 1s;
  v.view.SetOverallPosition(500);
  EXPECT_EQ(v.LastDrawn(), "[#####-----]  50%  500 B / 1.0 kB  Downloadi...\\part001.tex");
}

TEST(TerminalView, TheBarIsClearedBeforeALineThatStays) {
  View v(Style::Bar);
  v.view.SetStatus("Downloading..", "a.dat");
  v.view.NotifyUpdated();
  v.view.RunFinished({RunOutcome::Kind::Updated, 1, {}, false});
  EXPECT_EQ(v.out.str(), "\rDownloading.. a.dat\x1b[K\r\x1b[KFiles have been updated !\n");
}

}  // namespace
}  // namespace tarn
