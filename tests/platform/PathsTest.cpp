/*
 * Checks the translation between native paths and the system form, in which a backslash separates
 * folders and one that belongs to a name is doubled. The directory and file functions are then run
 * on real folders with paths in that form. Missing things are reported by a false result or by an
 * exception with errno, depending on the function.
 */
#include <gtest/gtest.h>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

using test::ScopedCurrentDir;
using test::TempDir;

// Only the system's own "\\" separate folders: a "\\" in a folder name from
// the operating system comes back as it was.
TEST(Paths, BackslashesMeetTheSystemAsSlashesAndNamesKeepTheirs) {
  const struct {
    const char* native;
    const char* system;
    const char* listed;  // appended to the system form with the system's "\\"
    const char* joined;  // the native path of the two together
  } cases[] = {
      {"/home/u/game", "/home/u/game", "data\\a.dat", "/home/u/game/data/a.dat"},
      {"/", "/", "a.dat", "//a.dat"},
      {"/games/back\\slash", "/games/back\\\\slash", "data\\a.dat",
       "/games/back\\slash/data/a.dat"},
      {"/games/\\lead", "/games/\\\\lead", "a", "/games/\\lead/a"},
      {"/games/trail\\", "/games/trail\\\\", "a", "/games/trail\\/a"},
      {"/games/two\\\\in", "/games/two\\\\\\\\in", "a", "/games/two\\\\in/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(FromNativePath(c.native), c.system);
    EXPECT_EQ(ToNativePath(c.system), c.native);
    EXPECT_EQ(ToNativePath(std::string(c.system) + "\\" + c.listed), c.joined);
  }
  EXPECT_EQ(ToNativePath("plain"), "plain");
}

TEST(Paths, AFolderWhoseNameHoldsABackslashIsEnteredAndUsedAsItIs) {
  TempDir dir;
  const auto folder = dir / "back\\slash";
  std::filesystem::create_directories(folder);
  ScopedCurrentDir here(folder);
  const std::string current = GetCurrentDir();
  EXPECT_EQ(ToNativePath(current), folder);
  ForceDirectories(current + "\\data");
  test::WriteFile(folder / "data/a.dat", "x");
  EXPECT_TRUE(FileExists(current + "\\data\\a.dat"));
  // A backslash taken for a separator would have created this folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "back"));
  SetCurrentDir(current + "\\data");
  // The part just entered comes back with a slash although it was given with a backslash; the
  // doubled one inside the name stays doubled.
  EXPECT_EQ(GetCurrentDir(), current + "/data");
}

TEST(Paths, CurrentDirectoryAsReportedAndEntered) {
  TempDir dir;
  ForceDirectories(dir.SystemPath() + "a\\b");
  ScopedCurrentDir here(dir.Path());
  SetCurrentDir(dir.SystemPath() + "a\\b");
  EXPECT_EQ(GetCurrentDir(), (dir.Path() / "a" / "b").string());
  SetCurrentDir("/");
  EXPECT_EQ(GetCurrentDir(), "/");
}

TEST(Paths, EnteringAMissingDirectoryRaisesWithErrno) {
  try {
    SetCurrentDir("/no\\such\\dir");
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), ENOENT);
    // The text is the system's message alone, without the path.
    EXPECT_STREQ(error.what(), "No such file or directory");
  }
}

TEST(Paths, ExistenceDeletionAndParts) {
  TempDir dir;
  const std::string file = dir.SystemPath() + "sub\\f.txt";
  EXPECT_FALSE(FileExists(file));
  // The helper has to create the folder sub as well, since nothing before this does.
  test::WriteFile(dir / "sub/f.txt", "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir.SystemPath() + "sub"));
  EXPECT_TRUE(DirectoryExists(dir.SystemPath() + "sub"));
  EXPECT_TRUE(DeleteFile(file));
  // Deleting a file that is already gone gives false and does not raise.
  EXPECT_FALSE(DeleteFile(file));
  // The path part keeps its final separator, so path and name joined give the original again; a
  // bare name has an empty path.
  EXPECT_EQ(ExtractFilePath("C:\\game\\a.exe"), "C:\\game\\");
  EXPECT_EQ(ExtractFileName("C:\\game\\a.exe"), "a.exe");
  EXPECT_EQ(ExtractFilePath("a.exe"), "");
}

}  // namespace
}  // namespace tarn
