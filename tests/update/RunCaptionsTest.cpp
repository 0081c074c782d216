/*
 * Runs whole updates and checks what the window was told: the status and detail captions, the
 * closing steps and the balloons. The fixture's window records its calls as text events, which
 * Captions splits into their two parts. The tests arrange served files, delays or settings first,
 * call RunUpdate, and then read the events along with the log and the game folder. Settings
 * changed through free functions are set again right after the run, before the checks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/Internet.h"
#include "platform/os/ProgramStart.h"
#include "tests/common/BZip2Data.h"
#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::UpdateRun;
using test::WriteFile;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

// The status and detail of each caption, in order.
struct Caption {
  std::string status, detail;
};

// Splits at the first '|', so later ones stay in the detail. For "status Extracting..|a.dat" the
// bar is at 19: the 7 characters of "status " are skipped, the next 12 are the status, and the
// detail starts at 20.
std::vector<Caption> Captions(const test::RecordingReceiver& window) {
  std::vector<Caption> captions;
  for (const auto& event : window.Filtered({"status "})) {
    const auto bar = event.find('|');
    captions.push_back({event.substr(7, bar - 7), event.substr(bar + 1)});
  }
  return captions;
}

// Speed and time left go beside "Downloading..", where they never push the
// path out of the right-aligned detail caption, and only while downloading.
TEST_F(UpdateRun, SpeedAndTimeLeftAreShownWhileDownloadingOnly) {
  // Random bytes hardly compress, so the download stays near 20000 bytes and, trickled, lasts long
  // enough for a speed to be shown.
  patch.Add("files_critical", "data\\big.dat", test::RandomBytes(20000));
  patch.Add("files_critical", "data\\small.dat", "small");
  patch.Publish();
  Trickle("/data/big.dat.bz2", 15000);
  RunUpdate();
  ASSERT_EQ(LastLogLine(), "result: updated 2 files");
  bool speedShown = false;
  for (const auto& caption : Captions(window)) {
    // The two spaces pick out captions with something after the dots; a bare "Downloading.."
    // occurs too and must not count as a speed.
    if (caption.status.starts_with("Downloading..  ")) {
      speedShown = true;
      EXPECT_THAT(caption.status, ::testing::HasSubstr("/s"));
    }
    if (caption.status.starts_with("Extracting..")) {
      EXPECT_EQ(caption.status, "Extracting..");
    }
    EXPECT_EQ(caption.detail.find("/s"), std::string::npos) << caption.detail;
    EXPECT_EQ(caption.detail.find(" left"), std::string::npos) << caption.detail;
  }
  // Without this the loop would also pass if no caption had ever carried a speed.
  EXPECT_TRUE(speedShown);
}

TEST_F(UpdateRun, AFileWhoseDownloadFailedIsNeverShownAsExtracting) {
  patch.Add("files_critical", "a.dat", "a");
  patch.Add("files_critical", "gone.dat", "listed but not served");
  patch.Add("files_critical", "c.dat", "c");
  patch.Publish();
  // Removed after Publish, so the list still names a file that the server cannot deliver.
  fs::remove(served / "gone.dat.bz2");
  RunUpdate();
  const auto steps = Steps();
  EXPECT_THAT(steps, Contains("status Downloading..|gone.dat"));
  EXPECT_THAT(steps, Not(Contains("status Extracting..|gone.dat")));
  EXPECT_THAT(steps, Contains("status Extracting..|a.dat"));
  EXPECT_THAT(steps, Contains("status Extracting..|c.dat"));
  // c.dat is still installed after the failure, yet the ending names gone.dat.
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("download failed: gone.dat")));
}

// While the file whose turn it is receives nothing, the caption names one
// whose bytes are arriving.
TEST_F(UpdateRun, WhileTheFileInTurnStallsTheCaptionNamesAFileThatIsArriving) {
  const TInternetTimeouts saved = GetInternetTimeouts();
  TInternetTimeouts timeouts = saved;
  timeouts.Idle = 2s;
  SetInternetTimeouts(timeouts);
  patch.Add("files_critical", "first.dat", "first");
  for (const char* name : {"b.dat", "c.dat", "d.dat"}) {
    patch.Add("files_critical", name, test::RandomBytes(20000));
  }
  patch.Publish();
  // The first request gets no reply and the second gets the file, so first.dat stalls for a while
  // but is installed in the end, as the count of 4 requires.
  server.SetSequence("/first.dat.bz2", {test::Reply::Faulty(test::Fault::kNoReply),
                                        test::Reply::Ok(test::ReadFile(served / "first.dat.bz2"))});
  for (const char* name : {"/b.dat.bz2", "/c.dat.bz2", "/d.dat.bz2"}) Trickle(name, 20000);
  RunUpdate();
  // Restored before the ASSERT below, which would leave the test at once if it failed.
  SetInternetTimeouts(saved);

  ASSERT_EQ(LastLogLine(), "result: updated 4 files");
  std::vector<std::string> namedWhileFirstWaits;
  for (const auto& caption : Captions(window)) {
    // Once first.dat is being extracted the other files get their own turn, and captions naming
    // them would prove nothing.
    if (caption.status == "Extracting.." && caption.detail == "first.dat") break;
    if (caption.status.starts_with("Downloading..  "))
      namedWhileFirstWaits.push_back(caption.detail);
  }
  EXPECT_THAT(namedWhileFirstWaits, Contains(::testing::AnyOf("b.dat", "c.dat", "d.dat")));
}

// A run whose files went in but whose launcher could not be replaced failed:
// it shows that balloon alone.
TEST_F(UpdateRun, ARunShowsOneBalloonTheOneThatTellsHowItEnded) {
  patch.Add("self", "launcher", "the listed build");
  patch.Add("files_critical", "keep.dat", "new content");
  patch.Publish();
  // Overwritten after Publish, so the served build no longer matches its listed entry and the
  // launcher update fails while keep.dat goes in.
  WriteFile(served / "launcher.bz2", test::BZip2Compress("another build"));
  WriteFile(game / "launcher", "the running build");
  RunUpdate();
  EXPECT_EQ(Game("keep.dat"), "new content");
  // Comparing the whole list also rules out an "updated" event next to the failure.
  EXPECT_EQ(window.Filtered({"updated", "failed"}),
            std::vector<std::string>{"failed launcher update failed"});
}

TEST_F(UpdateRun, AnUpdateScriptThatCannotBeStartedFailsTheRun) {
  // Here the served build does match its entry, so the run gets as far as starting the script, and
  // the missing interpreter is what fails it.
  patch.Add("self", "launcher", "#!/bin/sh\nexit 0\n");
  patch.Publish();
  WriteFile(game / "launcher", "the running build");
  SetCommandInterpreterProgram("/nonexistent/interpreter");
  RunUpdate();
  SetCommandInterpreterProgram("/proc/self/exe");
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("launcher update failed")));
  EXPECT_EQ(test::ListTree(game), "launcher\n") << "no Update.bat, no launcher.New";
  EXPECT_EQ(Game("launcher"), "the running build");
  EXPECT_EQ(test::ReadFile(state / "TarnUpdater/launcher.log").find("Update.bat started"),
            std::string::npos);
}

TEST_F(UpdateRun, AnEmptyPatchUrlSaysSo) {
  // A value of blanks alone holds no address either and must end the same way as an empty one.
  for (const char* patchUrl : {"", "   "}) {
    RunUpdate(false, std::string(patchUrl));
    EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("no PatchUrl in options.ini")));
    EXPECT_EQ(LastLogLine(), "result: failed: no PatchUrl in options.ini");
  }
  // Checked after both runs: neither may have asked the server for anything.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace tarn
