/*
 * Drives whole updates against a local HTTP server and checks four results: the reports the window
 * received, the files in the game folder, the requests the server saw and the log. A test fills
 * the patch set, publishes it, lays out the game folder and calls RunUpdate, which returns once
 * the run has ended. Changes to a published file or to the server's reply for it come after
 * Publish and before the run. RunUpdate clears the window's events first, so event checks concern
 * the latest run, while the server's request counts add up over a test's runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/CreatedFiles.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "tests/update/UpdateRunFixture.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

using test::HttpTestServer;
using test::PatchSet;
using test::ReadFile;
using test::RecordingReceiver;
using test::TempDir;
using test::UpdateRun;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

// The one record of created files in a state folder.
fs::path RecordIn(const fs::path& state) {
  // The record's full name is not fixed here, so it is found by its prefix; a lock file with the
  // same prefix is passed over. An empty path comes back when nothing matches.
  for (const auto& entry : fs::directory_iterator(state / "TarnUpdater")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("created-") && !name.ends_with(".lock")) return entry.path();
  }
  return {};
}

// Reads the last field of a list line: "a.dat|<digest>|10" gives 10. stoi throws when that field
// does not start with a number.
int SizeOf(const std::string& line) { return std::stoi(line.substr(line.rfind('|') + 1)); }

// Without repeated positions, and without the speed captions that a slow
// machine adds to a download.
std::vector<std::string> WithoutRepeats(std::vector<std::string> steps) {
  // The two spaces after the dots mark a speed caption; "status Downloading..|name" has a bar
  // there and stays.
  std::erase_if(steps,
                [](const std::string& step) { return step.starts_with("status Downloading..  "); });
  // This comes after the captions are gone, because unique only joins neighbours: two equal
  // reports with a caption between them would otherwise both remain.
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  return steps;
}

TEST_F(UpdateRun, ReportsOfASmallRunInOrder) {
  patch.Add("files_critical", "same.dat", "unchanged");
  const int missing = SizeOf(patch.Add("files_critical", "missing.dat", "new file"));
  // same.dat is left out of the sum because it already matches the list; the download bar's
  // maximum covers just the files to fetch.
  const int both = missing + SizeOf(patch.Add("files_critical", "changed.dat", "new content"));
  patch.Publish();
  WriteFile(game / "same.dat", "unchanged");
  WriteFile(game / "changed.dat", "old content");

  RunUpdate();

  const auto bar = [](const char* what, int value) {
    return std::string("overall-") + what + " " + std::to_string(value);
  };
  // Where the bar stands while files are fetched ahead depends on timing:
  // only its last place before it is reset counts here.
  auto steps = Steps();
  // The checking phase sets a maximum of its own, 2 here, so looking for the summed sizes finds
  // where the downloads start.
  const auto pass = std::find(steps.begin(), steps.end(), bar("max", both));
  ASSERT_NE(pass, steps.end());
  // Searching from the back finds the last return to 0, the one after the downloads. base() points
  // one past the element found, hence the step back.
  const auto reset = std::find(steps.rbegin(), steps.rend(), bar("pos", 0)).base() - 1;
  // Without this order the erase below would work on an invalid range, and the element before
  // reset might not belong to the downloads.
  ASSERT_GT(reset, pass);
  EXPECT_EQ(*(reset - 1), bar("pos", both));
  // Only positions between the download maximum and the final reset go. Those of the checking
  // phase and the reset itself do not depend on timing and are compared below.
  steps.erase(
      std::remove_if(pass, reset,
                     [](const std::string& step) { return step.starts_with("overall-pos"); }),
      reset);
  // Checking counts files by index: three files give the maximum 2 and the positions 0, 1 and 2,
  // each reported before its file's name. The bar then returns to 0 and counts bytes from there.
  EXPECT_THAT(WithoutRepeats(steps),
              ElementsAreArray(std::vector<std::string>{"hide",
                                                        "status Looking for Updates..|",
                                                        "status |",
                                                        "status Checking files..|",
                                                        bar("max", 2),
                                                        bar("pos", 0),
                                                        "status Checking..| same.dat",
                                                        bar("pos", 1),
                                                        "status Checking..| missing.dat",
                                                        bar("pos", 2),
                                                        "status Checking..| changed.dat",
                                                        bar("pos", 0),
                                                        "status |",
                                                        bar("max", both),
                                                        "status Downloading..|missing.dat",
                                                        "status Extracting..|missing.dat",
                                                        "status Downloading..|changed.dat",
                                                        "status Extracting..|changed.dat",
                                                        bar("pos", 0),
                                                        "updated",
                                                        "status |",
                                                        "show"}));
  EXPECT_EQ(Game("missing.dat"), "new file");
  EXPECT_EQ(Game("changed.dat"), "new content");
  EXPECT_EQ(test::ListTree(game), "changed.dat\nmissing.dat\nsame.dat\n")
      << "list and compressed copies are gone";
  EXPECT_EQ(LastLogLine(), "result: updated 2 files");
}

// During downloads the visible bar follows the bytes: one large file fills it
// smoothly, never backwards, and it is full only once the last file is in.
TEST_F(UpdateRun, OverallBarDuringDownloadsFollowsTheBytes) {
  // Random bytes hardly shrink under bzip2, so the compressed file stays longer than the 15000
  // bytes that are to arrive slowly.
  const std::string content = test::RandomBytes(20000);
  const int big = SizeOf(patch.Add("files_critical", "big.dat", content));
  const int small = SizeOf(patch.Add("files_critical", "small.dat", "s"));
  patch.Publish();
  // Trickle reads the published file, so it has to follow Publish. 15000 bytes at 128 every 10 ms
  // make about 118 pieces, more than a second in which the bar can be seen moving.
  Trickle("/big.dat.bz2", 15000);
  RunUpdate();
  std::vector<int> positions;
  for (const auto& event : window.Filtered({"overall-pos"})) {
    // Skips the 12 characters of "overall-pos ".
    positions.push_back(std::stoi(event.substr(12)));
  }
  EXPECT_THAT(window.Filtered({"overall-max"}).back(),
              "overall-max " + std::to_string(big + small));
  const auto firstFull = std::find(positions.begin(), positions.end(), big + small);
  ASSERT_NE(firstFull, positions.end());
  // The first four positions are left out: the checking phase moves the same bar by file index and
  // then resets it, which would break the rising order.
  EXPECT_TRUE(std::is_sorted(positions.begin() + 4, firstFull)) << "never backwards";
  std::set<int> onTheWay;
  // A set counts distinct places, so repeated reports of one position cannot pass for movement. A
  // bar that jumped from 0 straight to the large file's end would leave it empty.
  std::copy_if(positions.begin() + 4, firstFull, std::inserter(onTheWay, onTheWay.end()),
               [&](int p) { return p > 0 && p < big; });
  EXPECT_GT(onTheWay.size(), 2U) << "the large file moves the bar on its way";
}

TEST_F(UpdateRun, RunWithNothingToDoSaysUpToDate) {
  patch.Add("files_critical", "same.dat", "same");
  patch.Publish();
  WriteFile(game / "same.dat", "same");
  RunUpdate();
  EXPECT_THAT(LastSteps(2), ElementsAre("status |", "show"));
  // A run that did update also ends with "status |" and "show"; the absence of "updated" is what
  // tells the two apart.
  EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "updated"), 0);
  EXPECT_EQ(LastLogLine(), "result: up to date");
}

// A killed run leaves download targets and temporaries, a prepared build of
// the launcher, the list's own; the next run removes exactly those, also
// beside files it finds up to date and of files no longer listed. A
// player's files stay whatever they are called.
TEST_F(UpdateRun, RemovesExactlyWhatAnInterruptedRunCreated) {
  patch.Add("self", "launcher", "the launcher");
  patch.Add("files_critical", "d\\a.dat", "a");
  patch.Add("files_critical", "tarn.exe", "the game");
  patch.Publish();
  WriteFile(game / "launcher", "the launcher");
  WriteFile(game / "d/a.dat", "a");
  WriteFile(game / "tarn.exe", "the game");
  // These names look like the run's own leftovers, with a leading dot and a suffix, ".bz2" or
  // ".New". A cleanup that went by name patterns would delete them.
  const char* const players[] = {".tarn.exe.backup", "d/.a.dat.MYMAP1", "d/b.dat.bz2",
                                 "launcher.New.mine"};
  for (const char* own : players) WriteFile(game / own, "the player's own");
  // As the run names its folder: the way the system reports it.
  BeginCreatedFiles(fs::canonical(game));
  for (const char* created :
       {"d/a.dat.bz2", "d/.a.dat.Xy12Z9", "launcher.New", "launcher.bz2", ".launcher.New.abc123",
        ".files.lst.q1W2e3", "old/unlisted.dat.bz2", ".tarn.exe.Q9w8E7"}) {
    // The name is noted before the file exists. A run killed between the two steps then leaves a
    // note without a file, not a file that no record knows.
    NoteCreating(game / created);
    WriteFile(game / created, "partial");
  }
  // The record is read while it is still open and written back after EndCreatedFiles, so the next
  // run meets it as a killed process would have left it, whatever a regular end does to it.
  const fs::path record = RecordIn(state.Path());
  const std::string killed = ReadFile(record);
  EndCreatedFiles();
  WriteFile(record, killed);

  RunUpdate();

  // The expected tree is the three listed files and the player's four; the eight noted files are
  // gone.
  EXPECT_EQ(test::ListTree(game),
            ".tarn.exe.backup\nd/.a.dat.MYMAP1\nd/a.dat\nd/b.dat.bz2\nlauncher\nlauncher.New.mine\n"
            "tarn.exe\n");
  EXPECT_EQ(LastLogLine(), "result: up to date");
}

// Names from the list reach the log as one line each, escaped: no fake
// result line, no escape sequence for a reader's terminal.
TEST_F(UpdateRun, NamesCannotForgeTheLog) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names hold no control characters";
#endif
  // The file name carries an escape character, a bell and text that reads like a result, and it is
  // a valid entry, so the run really handles and logs it.
  patch.Add("files_critical", "a\x1b[2J\aresult: up to date.dat", "a");
  patch.Publish();
  RunUpdate();
  const std::string log = ReadFile(state / "TarnUpdater/launcher.log");
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_EQ(log.find('\a'), std::string::npos);
  EXPECT_NE(log.find("a\\x1b[2J\\x07result: up to date.dat"), std::string::npos) << log;
  int results = 0;
  // A genuine entry has two spaces between timestamp and text. In the escaped name "result: "
  // follows "\x07" directly, so it is not counted.
  for (std::size_t at = log.find("  result: "); at != std::string::npos;
       at = log.find("  result: ", at + 1)) {
    ++results;
  }
  EXPECT_EQ(results, 1) << log;
}

TEST_F(UpdateRun, FileBarFollowsEachDownload) {
#ifdef _WIN32
  // Known fault: under Wine the bar shows no position between the start and
  // the end of a trickled download.
  GTEST_SKIP() << "known fault";
#endif
  // Random content keeps the compressed file above the 6000 trickled bytes, so a first part
  // arrives at once and the rest in about 47 pieces.
  const std::string content = test::RandomBytes(8000);
  const std::string line = patch.Add("files_critical", "f.bin", content);
  patch.Publish();
  const auto compressed = static_cast<int>(Trickle("/f.bin.bz2", 6000));
  RunUpdate();
  const std::string size = line.substr(line.rfind('|') + 1);
  const auto fileBar = window.Filtered({"file-"});
  // Download of the entry: its maximum, then the byte counts on the way, then 0.
  const auto max = std::find(fileBar.begin(), fileBar.end(), "file-max " + size);
  ASSERT_NE(max, fileBar.end());
  // The bar may start at 0 before the first bytes; the unpacking's maximum
  // ends the download, or, for an unpacking done before the worker looked,
  // the reset.
  std::vector<int> positions;
  for (auto step = max + 1; step != fileBar.end() && step->starts_with("file-pos "); ++step) {
    positions.push_back(std::stoi(step->substr(9)));
  }
  // A 0 at the end is the reset and would spoil the rising order. A lone 0 is kept, since it may
  // be the starting position.
  if (positions.size() > 1 && positions.back() == 0) positions.pop_back();
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()))
      << ::testing::PrintToString(fileBar);
  // Positions strictly between 0 and the compressed size prove that the bar moved during the
  // transfer; two or more are required.
  EXPECT_GT(std::count_if(positions.begin(), positions.end(),
                          [&](int p) { return p > 0 && p < compressed; }),
            1)
      << ::testing::PrintToString(fileBar);
  EXPECT_EQ(Game("f.bin"), content);
  EXPECT_EQ(fileBar.back(), "file-pos 0");
}

// One row of the table below: the list's Rev, whether the run is forced, and whether files_normal
// is then expected to be compared. PrintTo gives failures a readable case name.
struct RevCase {
  const char* rev;
  bool forced;
  bool normalCompared;
  friend void PrintTo(const RevCase& c, std::ostream* os) {
    *os << "Rev " << c.rev << (c.forced ? " forced" : "");
  }
};

class UpdateRunRev : public UpdateRun, public ::testing::WithParamInterface<RevCase> {};

TEST_P(UpdateRunRev, NormalFilesComparedOnlyWhenForcedOrRevAboveZero) {
  patch.SetRev(GetParam().rev);
  patch.Add("files_critical", "c.dat", "critical");
  patch.Add("files_normal", "n.dat", "normal");
  patch.Publish();
  RunUpdate(GetParam().forced);
  EXPECT_EQ(Game("c.dat"), "critical");
  // n.dat is missing at the start, so its presence afterwards shows that its block was compared.
  // c.dat arrives in each case, whatever Rev says.
  EXPECT_EQ(std::filesystem::exists(game / "n.dat"), GetParam().normalCompared);
}

// A negative Rev counts like 0: "-5" unforced leaves n.dat out, while "-1" forced still installs
// it.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateRunRev,
                         ::testing::Values(RevCase{"0", false, false}, RevCase{"-5", false, false},
                                           RevCase{"1", false, true}, RevCase{"0", true, true},
                                           RevCase{"-1", true, true}));

TEST_F(UpdateRun, MissingCriticalBlockMakesNoCheckingReport) {
  patch.SetRev("1");
  patch.Add("files_normal", "n.dat", "normal");
  patch.Publish();
  RunUpdate();
  EXPECT_EQ(Game("n.dat"), "normal");
  // The single report belongs to the normal block; the absent critical block adds none.
  EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "status Checking files..|"), 1);
}

TEST_F(UpdateRun, BlockStartingWithFailIsSkippedWhole) {
  patch.Put("a.dat", "a");
  // a.dat is served and its digest is right, so it would be installed if FAIL affected only its
  // own line.
  patch.PublishText("[settings]\nRev|0\n[/settings]\n[files_critical]\nFAIL\na.dat|" +
                    test::Md5Hex("a") + "|10\n[/files_critical]\n");
  RunUpdate();
  EXPECT_FALSE(std::filesystem::exists(game / "a.dat"));
  // A skipped block is no error: the run ends without a checking report and without "failed".
  EXPECT_THAT(Steps(),
              ElementsAre("hide", "status Looking for Updates..|", "status |", "status |", "show"));
}

TEST_F(UpdateRun, UppercaseDigestMatchesItsFile) {
  const std::string content = "payload";
  patch.Put("u.dat", content);
  std::string digest = test::Md5Hex(content);
  // toupper needs a value in unsigned char's range; a negative char would be undefined behaviour.
  for (auto& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The size of 1 is smaller than a bzip2 stream can be, yet the file installs: here the digest
  // decides, not the listed size.
  patch.PublishText("[files_critical]\nu.dat|" + digest +
                    "|1\n[/files_critical]\n[settings]\nRev|0\n[/settings]\n");
  RunUpdate();
  RunUpdate();
  // The count covers both runs. A comparison that minded case would fetch the file again in the
  // second.
  EXPECT_EQ(Fetches("/u.dat.bz2"), 1) << "installed once, then found up to date";
  EXPECT_EQ(Game("u.dat"), content);
}

TEST_F(UpdateRun, FileInBothBlocksIsFetchedTwice) {
  // Rev has to be above 0, or the normal block would not be compared and one fetch would be left.
  patch.SetRev("1");
  patch.Add("files_critical", "both.dat", "x");
  patch.Add("files_normal", "both.dat", "x");
  patch.Publish();
  RunUpdate();
  EXPECT_EQ(Fetches("/both.dat.bz2"), 2);
  EXPECT_EQ(Game("both.dat"), "x");
}

TEST_F(UpdateRun, NestedPathIsFetchedWithSlashesAndItsFolderCreated) {
  // The list separates folders with backslashes; the request and the local path use slashes.
  patch.Add("files_critical", "a\\b\\c.dat", "deep");
  patch.Publish();
  RunUpdate();
  EXPECT_EQ(Fetches("/a/b/c.dat.bz2"), 1);
  EXPECT_EQ(Game("a/b/c.dat"), "deep");
}

TEST_F(UpdateRun, SecondRunAfterACompleteOneDownloadsNothing) {
  patch.SetRev("1");
  for (int i = 0; i < 5; ++i)
    patch.Add("files_normal", "d\\f" + std::to_string(i), "c" + std::to_string(i));
  patch.Publish();
  RunUpdate();
  const auto requestsAfterFirst = server.Requests().size();
  RunUpdate();
  // The first run's requests stay recorded, so the second is judged by the difference.
  ASSERT_EQ(server.Requests().size(), requestsAfterFirst + 1) << "only the list again";
  EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "updated"), 0);
}

TEST_F(UpdateRun, MissingListIsAskedForOnce) {
  RunUpdate();
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("patch list not found on the server")));
  EXPECT_EQ(server.RequestCount("/files.lst.bz2"), 1) << "a 404 is not asked again";
  EXPECT_EQ(test::ListTree(game), "");
}

TEST_F(UpdateRun, ListThatIsNotBZip2ShowsUpdateFailed) {
  // The list is found but cannot be unpacked, which has its own reason, distinct from a missing
  // list.
  test::WriteFile(served / "files.lst.bz2", "<html>not a patch list</html>");
  RunUpdate();
  EXPECT_THAT(Steps(), ElementsAre("hide", "status Looking for Updates..|", "status |",
                                   "status Update Failed|patch list damaged",
                                   "failed patch list damaged", "show"));
  EXPECT_EQ(test::ListTree(game), "");
}

TEST_F(UpdateRun, DownloadThatBreaksOffEndsThePassAndTheRunFails) {
  patch.Add("files_critical", "first.dat", "1");
  patch.Add("files_critical", "broken.dat", "2");
  patch.Add("files_critical", "later.dat", "3");
  patch.Publish();
  // The reply is replaced after Publish, so the list still names broken.dat with its proper digest
  // and only the transfer fails.
  server.Set("/broken.dat.bz2", test::Reply::Faulty(test::Fault::kCloseWithoutReply));
  RunUpdate();
  EXPECT_EQ(Game("first.dat"), "1");
  // later.dat may have been fetched ahead, but the pass ended before its turn.
  EXPECT_EQ(test::ListTree(game), "first.dat\n") << "nothing partial is left";
  EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "updated"), 0);
  // broken.dat failed and later.dat never had its turn, so two of the three count as not updated.
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("2 of 3 files could not be updated")));
}

TEST_F(UpdateRun, FailedUnpackingGoesOnWithTheNextEntryAndKeepsTheOldFile) {
  patch.Add("files_critical", "bad.dat", "new");
  patch.Add("files_critical", "good.dat", "fine");
  patch.Publish();
  // Overwritten after Publish, so the transfer succeeds and the unpacking fails. bad.dat stands
  // first in the list, so good.dat shows that the pass went on, unlike after a broken download.
  WriteFile(served / "bad.dat.bz2", "this is not bzip2 data");
  WriteFile(game / "bad.dat", "old working copy");
  RunUpdate();
  EXPECT_EQ(Game("bad.dat"), "old working copy");
  EXPECT_EQ(Game("good.dat"), "fine");
  EXPECT_FALSE(std::filesystem::exists(game / "bad.dat.bz2"));
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("damaged download: bad.dat")));
}

TEST_F(UpdateRun, HostileSelfEntryIsRefusedAndNothingIsWrittenOutsideTheGame) {
  patch.Put("evil", "evil");
  patch.Add("files_critical", "ok.dat", "ok");
  const std::string digest = test::Md5Hex("evil");
  std::filesystem::create_directories(game / "folder");
  // A parent path, an absolute path, a character special to shells, a subfolder, the two dot names
  // and the name of an existing folder.
  for (const char* self : {"..\\evil", "/tmp/evil", "a&b", "x\\y", ".", "..", "folder"}) {
    // The new self block is put before the files_critical part of the generated text. "evil" is on
    // the server and the digest is right, so the refusal rests on the name alone.
    patch.PublishText("[settings]\nRev|0\n[/settings]\n[self]\n" + std::string(self) + "|" +
                      digest + "|10\n[/self]\n" +
                      patch.ListText().substr(patch.ListText().find("[files_critical]")));
    RunUpdate();
    // The refusal fails the run but does not stop the ordinary files. ok.dat is installed in the
    // first round and must still be there after the others.
    EXPECT_EQ(Game("ok.dat"), "ok") << self;
    EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("launcher update refused"))) << self;
  }
  EXPECT_EQ(test::ListTree(game), "ok.dat\n");
  EXPECT_EQ(WrittenOutside(), "");
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil.bz2"));
  // The names are refused before anything is requested for them: the server sees just the list and
  // ok.dat.
  for (const auto& request : server.Requests()) {
    EXPECT_TRUE(request.target == "/files.lst.bz2" || request.target == "/ok.dat.bz2")
        << request.target;
  }
}

}  // namespace
}  // namespace tarn
