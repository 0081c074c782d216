#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/common/BZip2Data.h"
#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::UpdateRun;
using test::WriteFile;
using ::testing::ElementsAreArray;

// Links planted in the game folder beforehand never make the launcher write
// outside it: its own files and download targets replace the link, and an
// installed file that was a link becomes a regular file.
TEST_F(UpdateRun, LinksInTheGameFolderLeaveTheirTargetsUntouched) {
  const fs::path outside = scratch / "outside";
  fs::create_directories(outside);
  for (const char* victim : {"list", "script", "download", "installed"}) {
    WriteFile(outside / victim, "precious");
    fs::permissions(outside / victim, fs::perms::owner_all);
  }
  fs::create_symlink(outside / "list", game / "files.lst.bz2");
  fs::create_symlink(outside / "script", game / "Update.bat");
  fs::create_symlink(outside / "download", game / "keep.dat.bz2");
  fs::create_symlink(outside / "installed", game / "keep.dat");
  // A build that passes its self-test, so that Update.bat is written.
  patch.Add("self", "launcher", "#!/bin/sh\nexit 0\n");
  patch.Add("files_critical", "keep.dat", "new content");
  patch.Publish();
  WriteFile(game / "launcher", "the running build");

  RunUpdate();

  for (const char* victim : {"list", "script", "download", "installed"}) {
    EXPECT_EQ(ReadFile(outside / victim), "precious") << victim;
  }
  ASSERT_FALSE(fs::is_symlink(game / "keep.dat"));
  EXPECT_EQ(Game("keep.dat"), "new content");
  EXPECT_EQ(fs::status(game / "keep.dat").permissions() & fs::perms::owner_exec, fs::perms::none)
      << "normal permissions, not those of the link's target";
  EXPECT_FALSE(fs::is_symlink(game / "Update.bat"));
}

// A tiny list that unpacks without end, or into one endless line, is a
// damaged list: neither memory nor the disk pays for it.
TEST_F(UpdateRun, ListBombsEndAsDamagedLists) {
  const struct {
    const char* name;
    std::string text;
  } bombs[] = {
      {"huge", std::string(65 * 1024 * 1024, '\n')},
      {"endlessLine", "[settings]\nRev|0\n[/settings]\n[files_critical]\n" +
                          std::string(200 * 1024, 'a') + "\n[/files_critical]\n"},
  };
  for (const auto& bomb : bombs) {
    WriteFile(served / "files.lst.bz2", test::BZip2Compress(bomb.text));
    RunUpdate();
    EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("patch list damaged"))) << bomb.name;
    EXPECT_EQ(test::ListTree(game), "") << bomb.name;
  }
}

// A small file system of its own for the game folder; skipped, saying why,
// where it cannot be mounted.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const char* options) : where_(where) {
    fs::create_directories(where);
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    if (!mounted_) reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  void MakeReadOnly() {
    ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
  }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string reason_;
};

TEST_F(UpdateRun, DiskThatFillsUpMidFileFailsAndKeepsTheOldFiles) {
  SmallDisk disk(game, "size=8m");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  WriteFile(game / "keep.dat", "old content");
  // Compresses to a few kilobytes, unpacks to more than the disk holds.
  patch.Add("files_critical", "big.dat", std::string(12 * 1024 * 1024, 'x'));
  patch.Add("files_critical", "keep.dat", "new content");
  patch.Publish();
  RunUpdate();
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("disk full: big.dat")));
  EXPECT_EQ(Game("keep.dat"), "old content");
  EXPECT_EQ(test::ListTree(game), "keep.dat\n") << "no temporary remains";
  EXPECT_EQ(LastLogLine(), "result: failed: disk full: big.dat");
}

TEST_F(UpdateRun, ReadOnlyGameFolderFailsAndChangesNothing) {
  SmallDisk disk(game, "size=8m");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  WriteFile(game / "keep.dat", "old content");
  disk.MakeReadOnly();
  patch.Add("files_critical", "keep.dat", "new content");
  patch.Publish();
  RunUpdate();
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("cannot write to the game folder")));
  EXPECT_EQ(Game("keep.dat"), "old content");
  EXPECT_EQ(test::ListTree(game), "keep.dat\n");
}

}  // namespace
}  // namespace tarn
