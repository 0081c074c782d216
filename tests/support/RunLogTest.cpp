/*
 * Reads the launcher's log back from a temporary state folder and checks how lines are escaped,
 * shortened, counted and rotated. StartRunLog opens a run and may rotate the old log, LogLine adds
 * text up to a limit for the run, and EndRunLog adds the result beyond that limit. Timestamps are
 * cut off before comparison, as they differ on every run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunLog.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// "2026-01-31 12:00:00.000  " before each text.
constexpr std::size_t kStampLength = 25;

struct RunLog : ::testing::Test {
  test::TempDir state;
  fs::path log = state / "TarnUpdater/launcher.log";

  // The variable has to be set before StartRunLog, or the log would land in the real user's state
  // folder.
  RunLog() {
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    StartRunLog();
  }

  // The texts of the log's lines, without their timestamps.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    std::istringstream lines(ReadFile(log));
    // substr throws for a line shorter than the stamp, so a line break that slipped through
    // unescaped would tend to surface here.
    for (std::string line; std::getline(lines, line);) texts.push_back(line.substr(kStampLength));
    return texts;
  }
};

TEST_F(RunLog, ControlCharactersAppearEscapedAndEachTextStaysOneLine) {
  const std::string longName(3000, 'x');
  // The long name shows the cut: of 3000 bytes 952 are reported as left out, so kMaxLogLineBytes
  // is 2048. One literal is split after \x9b because the hex escape would otherwise swallow the
  // digits "31".
  struct Case {
    std::string text;
    std::string logged;
  } const cases[] = {
      {"not installed: a\x1b[2Jb.dat", "not installed: a\\x1b[2Jb.dat"},
      {"a.dat\nresult: up to date", "a.dat\\x0aresult: up to date"},
      {"over\rwritten", "over\\x0dwritten"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"delete\x7f", "delete\\x7f"},
      {"C1 \xc2\x9b"
       "31m",
       "C1 \\xc2\\x9b31m"},
      {"tab\tstays, as does \xc3\xa9", "tab\tstays, as does \xc3\xa9"},
      {longName, std::string(kMaxLogLineBytes, 'x') + " [952 more bytes]"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    LogLine(c.text);
    expected.push_back(c.logged);
  }
  EXPECT_EQ(Texts(), expected);
}

// A run whose every file fails keeps its start and its result: the log is
// rotated only as a run starts, and the run's own lines are bounded.
TEST_F(RunLog, ARunOf300000FailuresKeepsItsStartAndItsResult) {
  std::string earlier;
  while (earlier.size() < 1536 * 1024) earlier += "2026-01-30 10:00:00.000  an earlier run\n";
  WriteFile(log, earlier);
  // The fixture has already started a run, but rotation happens only at a start, so another one is
  // needed to move the large file to ".1".
  StartRunLog();
  LogLine("run started: game directory /games/tarn\\, normal");
  const std::string folder = "data\\" + std::string(150, 'f') + "\\";
  for (int i = 0; i < 300000; ++i) {
    LogLine("download failed: " + folder + std::to_string(i) + ".dat: HTTP 404");
  }
  EndRunLog("result: failed: 300000 of 300000 files could not be updated");

  EXPECT_EQ(ReadFile(log.string() + ".1"), earlier);
  const auto texts = Texts();
  // The run's allowed lines, then the line that counts the rest, then the result.
  ASSERT_EQ(texts.size(), kMaxRunLogLines + 2);
  EXPECT_EQ(texts.front(), "run started: game directory /games/tarn\\, normal");
  EXPECT_GT(fs::file_size(log), 1024U * 1024U) << "not rotated in the middle of the run";
  // 300001 is the "run started" line plus the 300000 failures; what exceeds the limit is counted
  // instead of written.
  EXPECT_EQ(texts[texts.size() - 2],
            std::to_string(300001 - kMaxRunLogLines) + " more lines not logged");
  EXPECT_EQ(texts.back(), "result: failed: 300000 of 300000 files could not be updated");

  // The next run starts with a fresh log and a fresh count.
  StartRunLog();
  LogLine("run started");
  EndRunLog("result: up to date");
  EXPECT_THAT(Texts(), ::testing::ElementsAre("run started", "result: up to date"));
}

}  // namespace
}  // namespace tarn
