/*
 * Runs whole updates with two local servers in one space-separated PatchUrl and checks that a
 * later address fills in for an earlier one. The tests arrange what each server holds before
 * RunUpdate, then judge by the installed files, the second server's request counts and the last
 * log line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

using test::UpdateRun;

// PatchUrl with several addresses: the list from the first that answers it,
// each file from that one and then from the others in turn.
struct Mirrors : UpdateRun {
  // The order of these members matters: secondPatch takes the folder's path when it is built, and
  // the server, declared last, is destroyed before the folder it serves.
  test::TempDir secondServed;
  test::PatchSet secondPatch{secondServed.Path()};
  test::HttpTestServer second;
  Mirrors() { second.ServeDirectory(secondServed.Path()); }
};

TEST_F(Mirrors, AnAddressThatRefusesConnectionsGivesWayToTheNext) {
  secondPatch.Add("files_critical", "a.dat", "from the mirror");
  secondPatch.Publish();
  test::RefusingPort refused;
  RunUpdate(false, "http://127.0.0.1:" + std::to_string(refused.Port()) + "/ " + second.Url("/"));
  EXPECT_EQ(Game("a.dat"), "from the mirror");
  EXPECT_EQ(LastLogLine(), "result: updated 1 files");
}

TEST_F(Mirrors, AFileMissingOnTheListsServerComesFromTheNext) {
  patch.Add("files_critical", "a.dat", "content");
  patch.Add("files_critical", "b.dat", "only on the mirror");
  patch.Publish();
  // Added but not published: the mirror can serve b.dat but offers no list of its own.
  secondPatch.Add("files_critical", "b.dat", "only on the mirror");
  std::filesystem::remove(served / "b.dat.bz2");
  RunUpdate(false, server.Url("/") + "   " + second.Url("/"));
  EXPECT_EQ(Game("a.dat"), "content");
  EXPECT_EQ(Game("b.dat"), "only on the mirror");
  EXPECT_EQ(second.RequestCount("/files.lst.bz2"), 0) << "the list came from the first";
  EXPECT_EQ(second.RequestCount("/a.dat.bz2"), 0);
  EXPECT_EQ(LastLogLine(), "result: updated 2 files");
}

TEST_F(Mirrors, AFileNoServerHasFailsAndTheRestStillInstall) {
  patch.Add("files_critical", "gone.dat", "nowhere");
  patch.Add("files_critical", "a.dat", "content");
  patch.Publish();
  // Removed after Publish, so the list still names it.
  std::filesystem::remove(served / "gone.dat.bz2");
  RunUpdate(false, server.Url("/") + " " + second.Url("/"));
  EXPECT_EQ(Game("a.dat"), "content");
  EXPECT_EQ(LastLogLine(), "result: failed: download failed: gone.dat");
}

}  // namespace
}  // namespace tarn
