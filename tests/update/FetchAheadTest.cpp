/*
 * Checks fetching ahead in two ways: through whole update runs against a local server, and by
 * driving TFetchAhead directly with entries read from published files. In the direct tests the
 * fetchers work in the background, Watch tells how far an entry has come, Take hands over its
 * prepared file and the test commits it. The TFetchAhead object lives in an inner block, so that
 * its destructor has ended the pass before the game folder is compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Paths.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"
#include "tests/update/UpdateRunFixture.h"
#include "update/install/FetchAhead.h"
#include "update/list/DeltaList.h"
#include "update/list/PatchList.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::UpdateRun;

// Starting at 100 keeps every number three digits wide (f100.dat to f249.dat for 150 files), so
// name order equals list order and expected trees can be built by appending.
std::string Name(int i) { return "f" + std::to_string(100 + i) + ".dat"; }

// The log's "installed" lines, in the order written.
std::vector<std::string> InstalledInLog(const std::filesystem::path& log) {
  std::vector<std::string> installed;
  const std::string text = ReadFile(log);
  for (std::size_t at = 0; (at = text.find("  installed ", at)) != std::string::npos;) {
    // 12 is the length of the searched text with its spaces, so the name starts here. On a last
    // line without a newline the count is huge and substr stops at the end of the text.
    at += 12;
    installed.push_back(text.substr(at, text.find('\n', at) - at));
  }
  return installed;
}

TEST_F(UpdateRun, ManySmallFilesComeOverSeveralConnectionsAndGoInPlaceInOrder) {
  constexpr int kFiles = 150;
  std::vector<std::string> contents, names, tree;
  for (int i = 0; i < kFiles; ++i) {
    // Sizes run from 1000 to 6513 bytes, so neighbouring files differ in length as well as
    // content.
    contents.push_back(test::RandomBytes(1000 + 37 * i));
    names.push_back(Name(i));
    patch.Add("files_critical", names.back(), contents.back());
  }
  patch.Publish();
  RunUpdate();
  for (int i = 0; i < kFiles; ++i) ASSERT_EQ(Game(names[i]), contents[i]) << names[i];
  EXPECT_EQ(InstalledInLog(state / "TarnUpdater/launcher.log"), names);
  EXPECT_GT(server.ConnectionCount(), 1);
  EXPECT_LE(server.ConnectionCount(), 8 + 1) << "eight at most, and the list's";
  EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "updated"), 1);
  EXPECT_EQ(LastLogLine(), "result: updated 150 files");
}

// The server goes away in the middle: files before it are in, nothing after
// it is, and nothing fetched ahead is left half-way.
TEST_F(UpdateRun, LostServerMidwayLeavesOnlyWholeFilesBeforeIt) {
  constexpr int kFiles = 40, kLost = 20;
  std::string expectedTree;
  for (int i = 0; i < kFiles; ++i) {
    patch.Add("files_critical", Name(i), "new " + std::to_string(i));
    if (i < kLost) expectedTree += Name(i) + "\n";
  }
  patch.Publish();
  server.Set("/" + Name(kLost) + ".bz2", test::Reply::Faulty(test::Fault::kCloseWithoutReply));
  // Entry 30 lies behind the lost entry 20. Its old copy shows that a later file is neither
  // replaced nor removed.
  test::WriteFile(game / Name(30), "old 30");
  RunUpdate();
  EXPECT_EQ(Game(Name(30)), "old 30");
  EXPECT_EQ(test::ListTree(game), expectedTree + Name(30) + "\n");
  EXPECT_THAT(LastSteps(3),
              ::testing::ElementsAreArray(FailedEnding("20 of 40 files could not be updated")));
}

// Entries start in queue order and only while what waits for the worker fits
// the limit; dropping the rest leaves nothing behind.
TEST_F(UpdateRun, FetchingAheadStaysWithinItsLimit) {
  std::vector<PatchEntry> entries;
  std::vector<std::string> contents;
  for (int i = 0; i < 10; ++i) {
    // Equal sizes: the limit below holds three of them.
    contents.push_back(test::RandomBytes(1000, 7));
    entries.push_back(ReadFilesEntry(patch.Add("files_critical", Name(i), contents.back())));
  }
  const test::ScopedCurrentDir here(game);
  {
    // Summed from the entries' own Size fields, so the limit is exactly what the first three count
    // for and leaves no room for a fourth.
    std::uint64_t limit = 0;
    for (std::size_t i = 0; i < 3; ++i) limit += static_cast<std::uint64_t>(entries[i].Size);
    TFetchAhead ahead(entries, GetCurrentDir() + "\\", {server.Url("/")}, 0, {8, limit});
    ASSERT_EQ(ahead.Watch(2, TFetchAhead::Stage::Done, 60s).Reached, TFetchAhead::Stage::Done);
    // A fourth request sent by mistake would need a moment to reach the server; checking at once
    // could miss it.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Fetches("/" + Name(3) + ".bz2"), 0) << "three entries are all the limit holds";
    for (std::size_t i = 0; i < 5; ++i) {
      auto prepared = ahead.Take(i);
      ASSERT_EQ(prepared.Result.Result, EntryResult::Status::Installed) << prepared.Result.Reason;
      prepared.File->Commit();
    }
    // With entries 0 to 4 taken, the three places go to 5, 6 and 7. Entry 7 can therefore finish
    // while entry 8 must still be unrequested.
    ASSERT_EQ(ahead.Watch(7, TFetchAhead::Stage::Done, 60s).Reached, TFetchAhead::Stage::Done);
    EXPECT_EQ(Fetches("/" + Name(8) + ".bz2"), 0);
  }
  std::string tree;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Game(Name(i)), contents[static_cast<std::size_t>(i)]);
    tree += Name(i) + "\n";
  }
  EXPECT_EQ(test::ListTree(game), tree) << "what was never taken leaves nothing";
}

// Entry 0's patch holds the one unpacking place until let go (or stopped)
// while the entries after it arrive and wait for their turns.
class OneUnpacker : public UpdateRun {
 protected:
  static constexpr int kFiles = 8;

  OneUnpacker() {
    for (int i = 0; i < kFiles; ++i) {
      contents_.push_back(test::RandomBytes(20'000, static_cast<std::uint32_t>(i + 1)));
      entries_.push_back(ReadFilesEntry(patch.Add("files_critical", Name(i), contents_.back())));
    }
    const auto added = patch.AddPatch(Name(0), "old", contents_[0]);
    // One slot per entry, by the same index as entries_. Only slot 0 is filled, so only entry 0 is
    // given a patch.
    patches_.ByEntry.resize(kFiles);
    patches_.ByEntry[0] =
        DeltaPatch{test::Md5Hex("old"),
                   test::Md5Hex(contents_[0]),
                   static_cast<std::uint64_t>(std::filesystem::file_size(added.file)),
                   {}};
    // Runs on a fetcher's thread, not the test's, and uses the fixture through this, so the
    // TFetchAhead must be gone before the fixture is.
    patches_.Apply = [this](const std::string&, const std::string&, const DeltaPatch&,
                            const ContentCheck&, TWriteRoom&,
                            const std::function<void(std::uint64_t, std::uint64_t)>& progress)
        -> std::unique_ptr<TReplacementFile> {
      holding_ = true;
      while (!letGo_) {
        // Needed in every round: in the test that never sets letGo_, this call is the only way out
        // of the loop.
        progress(0, 1);  // raises once the entry is stopped
        std::this_thread::sleep_for(1ms);
      }
      throw std::runtime_error("not used");  // the whole copy comes instead
    };
    limits_.Unpackers = 1;
  }

  // Entry 0 holds the place and every other entry is in, waiting for it.
  bool AllWaitingBehindTheFirst(TFetchAhead& ahead) {
    // Checked first, since the others only queue up behind entry 0 once its patch has the place.
    if (!holding_) return false;
    for (std::size_t i = 1; i < kFiles; ++i) {
      // A zero timeout makes this a poll; WaitUntil repeats the whole check until each entry from
      // 1 to 7 has arrived.
      if (!ahead.Watch(i, TFetchAhead::Stage::Unpacking, 0ms).Arrived) return false;
    }
    return true;
  }

  std::vector<PatchEntry> entries_;
  std::vector<std::string> contents_;
  EntryPatches patches_;
  TFetchAhead::Limits limits_;
  // Shared between the test's thread and the fetcher inside Apply, hence atomic.
  std::atomic<bool> holding_{false}, letGo_{false};
};

TEST_F(OneUnpacker, EveryEntryWaitingToUnpackGetsItsTurn) {
  const test::ScopedCurrentDir here(game);
  {
    TFetchAhead ahead(entries_, GetCurrentDir() + "\\", {server.Url("/")}, 0, limits_, patches_);
    ASSERT_TRUE(test::WaitUntil([&] { return AllWaitingBehindTheFirst(ahead); }));
    // Apply now throws, entry 0 falls back to its whole copy, and the place becomes free for the
    // rest.
    letGo_ = true;
    for (std::size_t i = 0; i < kFiles; ++i) {
      auto prepared = ahead.Take(i);
      ASSERT_EQ(prepared.Result.Result, EntryResult::Status::Installed) << prepared.Result.Reason;
      prepared.File->Commit();
    }
  }
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(Game(Name(i)), contents_[static_cast<std::size_t>(i)]);
}

// Ending the pass reaches the fetchers waiting for a place to unpack.
TEST_F(OneUnpacker, AStopReachesTheEntriesWaitingToUnpack) {
  const test::ScopedCurrentDir here(game);
  {
    TFetchAhead ahead(entries_, GetCurrentDir() + "\\", {server.Url("/")}, 0, limits_, patches_);
    // letGo_ stays false here, so leaving the block stops entry 0 inside its patch and the seven
    // others still waiting for the place.
    ASSERT_TRUE(test::WaitUntil([&] { return AllWaitingBehindTheFirst(ahead); }));
  }
  EXPECT_EQ(test::ListTree(game), "") << "nothing is left behind";
}

}  // namespace
}  // namespace tarn
