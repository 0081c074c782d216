/*
 * Plays launcher runs that note the files they make in a game folder, are killed, and are followed
 * by a run that removes what was left. A run goes from BeginCreatedFiles through NoteCreating and
 * NoteGone to EndCreatedFiles, and RemoveLeftByEarlierRuns acts on the names found in the record.
 * A kill is imitated inside one process: the record is read in mid-run, the run is ended properly,
 * and the saved text is written back before the next run begins.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/os/ProcessLock.h"
#include "support/CreatedFiles.h"
#include "support/CreatedFilesRecord.h"
#include "tests/common/Environment.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// A game folder and a state folder of its own, and the files a run makes in
// the folder, each noted before it is written, as the launcher does.
struct CreatedFiles : ::testing::Test {
  test::TempDir scratch;
  // State lies beside the game folder rather than in it, so listings of the game show only game
  // files. Both paths are built from scratch, which must stay declared first.
  fs::path game = scratch / "game";
  fs::path state = scratch / "state";

  CreatedFiles() {
    fs::create_directories(game);
    test::UseStateFolder(state);
  }
  // Ends the run even when a fatal assertion leaves a test early, so the next test does not
  // inherit it. Several tests have already ended theirs, so a second call must do no harm.
  ~CreatedFiles() override { EndCreatedFiles(); }

  void Create(const std::string& name) {
    // Noting first means that a kill between the two steps leaves a name without a file, which is
    // harmless, and not a file that no record names.
    NoteCreating(game / name);
    WriteFile(game / name, "partial");
  }
  // The game folder's record; there is only one.
  fs::path Record() const {
    // Iterating throws if the folder does not exist, so this is for use after BeginCreatedFiles
    // has run. The lock file shares the record's prefix and is skipped by its ending.
    for (const auto& entry : fs::directory_iterator(state / "TarnUpdater")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("created-") && !name.ends_with(".lock")) return entry.path();
    }
    return {};
  }
  std::set<fs::path> Recorded() const { return ReadRecord(Record()).Created; }
  std::string Log() const { return ReadFile(state / "TarnUpdater/launcher.log"); }
  // The record as a kill at this moment would leave it.
  std::string Killed() const { return ReadFile(Record()); }
};

TEST_F(CreatedFiles, WhatAKilledRunMadeIsRemovedByTheNextAndNothingElse) {
  for (const char* players :
       {".tarn.exe.backup", "d/.a.dat.MYMAP1", "e.dat.bz2", "d/.b.dat.notes"}) {
    // These look like the launcher's own temporary and download names but are never noted, so
    // removal by pattern instead of by record would delete them.
    WriteFile(game / players, "the player's own");
  }
  // The later run passes the folder without the final "/", and both spellings must lead to the
  // same record.
  BeginCreatedFiles(game.string() + "/");
  Create("a.dat.bz2");
  Create("d/.a.dat.Xy12Z9");
  Create("d/.b.dat.Q1w2E3");
  // The temporary file takes its final name and only the temporary name is noted as gone; d/b.dat
  // was never noted and therefore survives the clean-up.
  fs::rename(game / "d/.b.dat.Q1w2E3", game / "d/b.dat");
  NoteGone(game / "d/.b.dat.Q1w2E3");
  Create("c.dat.bz2");
  fs::remove(game / "c.dat.bz2");
  NoteGone(game / "c.dat.bz2");
  NoteCreating(scratch / "outside.bz2");  // not in the game folder: never recorded
  WriteFile(scratch / "outside.bz2", "");
  // Must be read before EndCreatedFiles, which may change the record that a kill would have left.
  const std::string killed = Killed();
  EndCreatedFiles();
  WriteFile(Record(), killed);

  BeginCreatedFiles(game);
  RemoveLeftByEarlierRuns({});
  EndCreatedFiles();

  EXPECT_EQ(test::ListTree(game),
            ".tarn.exe.backup\nd/.a.dat.MYMAP1\nd/.b.dat.notes\nd/b.dat\ne.dat.bz2\n");
  EXPECT_TRUE(fs::exists(scratch / "outside.bz2"));
  EXPECT_THAT(Log(), HasSubstr("removed left-over " + (game / "a.dat.bz2").string()));
  EXPECT_TRUE(Recorded().empty());
  // Named by a digest: the record says nothing of where the game is.
  const std::string name = Record().filename().string();
  constexpr std::string_view kPrefix = "created-";
  // "created-" is 8 characters and the digest 64 lowercase hex digits, 72 in all.
  EXPECT_TRUE(name.starts_with(kPrefix) && name.size() == kPrefix.size() + 64 &&
              name.find_first_not_of("0123456789abcdef", kPrefix.size()) == std::string::npos)
      << name;
  EXPECT_THAT(killed, ::testing::Not(HasSubstr(game.string())));
}

TEST_F(CreatedFiles, DamagedRecordCanOnlyForget) {
  for (const char* players : {"keep.bz3", "torn.d", "torn.dat"}) WriteFile(game / players, "own");
  WriteFile(scratch / "outside.bz2", "not in the game");
  WriteFile(game / "ok.bz2", "left over");
  // An empty run makes the record file, so that Record() has a path to write the damaged text to.
  BeginCreatedFiles(game);
  EndCreatedFiles();
  std::string altered = RecordLine(TRecordChange::Created, "keep.bz2");
  // Changes the last character of the name and leaves the rest of the line as it was. The line now
  // names keep.bz3, a file that exists, so accepting it would delete a player's file.
  altered[altered.size() - 2] = '3';
  const std::string torn = RecordLine(TRecordChange::Created, "torn.dat");
  // Only ok.bz2 is valid. The six ignored lines are the altered one, the path with "..", the
  // absolute path, the one with "/./", the empty line and the torn one, which without its last
  // three characters reads "torn.d".
  WriteFile(Record(), RecordLine(TRecordChange::Created, "ok.bz2") + altered +
                          RecordLine(TRecordChange::Created, "../outside.bz2") +
                          RecordLine(TRecordChange::Created, scratch / "outside.bz2") +
                          RecordLine(TRecordChange::Created, "d/./x") + "\n" +
                          torn.substr(0, torn.size() - 3));

  BeginCreatedFiles(game);
  RemoveLeftByEarlierRuns({});

  EXPECT_EQ(test::ListTree(game), "keep.bz3\ntorn.d\ntorn.dat\n");
  EXPECT_TRUE(fs::exists(scratch / "outside.bz2"));
  EXPECT_THAT(Log(), HasSubstr("record of created files: 6 damaged lines ignored"));
}

TEST_F(CreatedFiles, ListedNamesAndThisRunsOwnFilesStay) {
  BeginCreatedFiles(game);
  for (const char* name : {"listed.dat", "mine.bz2", "d/old.bz2"}) Create(name);
  const std::string killed = Killed();
  EndCreatedFiles();
  WriteFile(Record(), killed);

  BeginCreatedFiles(game);
  // Noted again by the current run before the removal, so the name belongs to this run although
  // the old record has it too. Of the three files only d/old.bz2 is neither listed nor in use.
  Create("mine.bz2");
  RemoveLeftByEarlierRuns({"listed.dat"});
  EXPECT_EQ(test::ListTree(game), "listed.dat\nmine.bz2\n");
  EndCreatedFiles();
  // The listed file is kept on disk but dropped from the record, while this run's own file stays
  // recorded.
  EXPECT_THAT(Recorded(), UnorderedElementsAre(fs::path("mine.bz2")));
}

// Many files come and go in one run: the record is rewritten on the way and
// still names what a kill would leave.
TEST_F(CreatedFiles, ARunOfManyFilesKeepsTheRecordSmall) {
  BeginCreatedFiles(game);
  for (int i = 0; i < 12000; ++i) {
    const fs::path file = game / ("f" + std::to_string(i) + ".bz2");
    NoteCreating(file);
    NoteGone(file);
  }
  Create("last.bz2");
  const std::string killed = Killed();
  EndCreatedFiles();
  // Appending alone would give 12000 times 2 lines plus one for last.bz2, 24001 in all, so fewer
  // than 10000 proves that the record was rewritten during the run.
  EXPECT_LT(std::count(killed.begin(), killed.end(), '\n'), 10000);
  WriteFile(Record(), killed);

  BeginCreatedFiles(game);
  RemoveLeftByEarlierRuns({});
  EXPECT_EQ(test::ListTree(game), "");
}

TEST_F(CreatedFiles, SecondLauncherInTheFolderNeitherRecordsNorRemoves) {
  BeginCreatedFiles(game);
  Create("first.bz2");
  const std::string killed = Killed();
  EndCreatedFiles();
  WriteFile(Record(), killed);
  {
    // Another process working the folder holds its lock.
    const auto other = TProcessLock::TryTake(Record().string() + ".lock");
    ASSERT_NE(other, nullptr);
    BeginCreatedFiles(game);
    Create("second.bz2");
    RemoveLeftByEarlierRuns({});
    EndCreatedFiles();
    EXPECT_EQ(test::ListTree(game), "first.bz2\nsecond.bz2\n");
    EXPECT_THAT(Log(), HasSubstr("another launcher is working in " + game.string()));
  }
  // With the lock free again, first.bz2 is removed because the old record names it; second.bz2 was
  // made without being recorded and stays.
  BeginCreatedFiles(game);
  RemoveLeftByEarlierRuns({});
  EXPECT_EQ(test::ListTree(game), "second.bz2\n") << "only what the record names";
}

}  // namespace
}  // namespace tarn
