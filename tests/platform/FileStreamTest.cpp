/*
 * Exercises TFileStream against real files: position and size bookkeeping, what fmCreate does to
 * whatever already has the name, and how failures surface. Several cases prepare or inspect the
 * files through the test helpers instead of the stream, so those expectations describe what is on
 * disk. Where the system refuses an operation, the exception must carry errno as well as have the
 * right type.
 */
#include <gtest/gtest.h>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

using test::TempDir;

TEST(FileStream, WriteSeekReadPositionAndSize) {
  TempDir dir;
  const std::string path = dir.SystemPath() + "s.bin";
  TFileStream stream(path, TFileMode::fmCreate);
  stream.WriteBuffer("0123456789", 10);
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(stream.Position(), 10) << "the size query keeps the position";
  // From offset 4 only 6 of the 10 bytes remain, so the 16-byte request returns 6 and the next
  // read 0: Read reports the end by a short count, where ReadBuffer raises.
  stream.SetPosition(4);
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(stream.Read(buffer, 4), 0u);
  // Seek returns the new absolute position: 10 - 3 = 7.
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 7);
}

// Creating never writes through a link planted at the name, dangling or not.
TEST(FileStream, CreateReplacesALinkInsteadOfFollowingIt) {
  TempDir dir;
  test::WriteFile(dir / "elsewhere", "precious");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  for (const char* name : {"link", "dangling"}) {
    TFileStream stream(dir.SystemPath() + name, TFileMode::fmCreate);
    stream.WriteBuffer("new", 3);
  }
  EXPECT_EQ(test::ReadFile(dir / "elsewhere"), "precious");
  // Creating through the dangling link would have made its target appear.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(test::ReadFile(dir / "link"), "new");
}

TEST(FileStream, ReadExactlyRaisesWhenTheDataEndsFirst) {
  TempDir dir;
  test::WriteFile(dir / "short", "abc");
  TFileStream stream(dir.SystemPath() + "short", TFileMode::fmOpenRead);
  char buffer[4];
  EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
}

TEST(FileStream, CreateTruncatesAnExistingFile) {
  TempDir dir;
  test::WriteFile(dir / "f", "long old content");
  { TFileStream stream(dir.SystemPath() + "f", TFileMode::fmCreate); }
  EXPECT_EQ(test::ReadFile(dir / "f"), "");
}

TEST(FileStream, OpenAndCreateFailuresCarryErrno) {
  TempDir dir;
  try {
    TFileStream stream(dir.SystemPath() + "missing", TFileMode::fmOpenRead);
    FAIL();
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.ErrorCode(), ENOENT);
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos);
  }
  try {
    // The backslashes separate folders, so the parent is absent: creating a file does not create
    // its folders.
    TFileStream stream(dir.SystemPath() + "no\\dir\\f", TFileMode::fmCreate);
    FAIL();
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.ErrorCode(), ENOENT);
  }
}

TEST(FileStream, WriteFailureCarriesErrno) {
  // On Linux this device opens normally and refuses each write with ENOSPC, so the error comes
  // from the write alone.
  TFileStream full("/dev/full", TFileMode::fmOpenReadWrite);
  try {
    full.WriteBuffer("x", 1);
    FAIL();
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), ENOSPC);
  }
}

}  // namespace
}  // namespace tarn
