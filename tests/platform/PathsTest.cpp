#include <gtest/gtest.h>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

using test::ScopedCurrentDir;
using test::TempDir;

TEST(Paths, BackslashesMeetTheSystemAsSlashes) {
  EXPECT_EQ(ToNativePath("/home/u/game\\data\\a.dat"), "/home/u/game/data/a.dat");
  EXPECT_EQ(ToNativePath("/\\\\x"), "///x");
  EXPECT_EQ(ToNativePath("plain"), "plain");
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
    EXPECT_STREQ(error.what(), "No such file or directory");
  }
}

TEST(Paths, ExistenceDeletionAndParts) {
  TempDir dir;
  const std::string file = dir.SystemPath() + "sub\\f.txt";
  EXPECT_FALSE(FileExists(file));
  test::WriteFile(dir / "sub/f.txt", "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir.SystemPath() + "sub"));
  EXPECT_TRUE(DirectoryExists(dir.SystemPath() + "sub"));
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_EQ(ExtractFilePath("C:\\game\\a.exe"), "C:\\game\\");
  EXPECT_EQ(ExtractFileName("C:\\game\\a.exe"), "a.exe");
  EXPECT_EQ(ExtractFilePath("a.exe"), "");
}

}  // namespace
}  // namespace tarn
