#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "platform/os/MappedFile.h"
#include "tests/common/SmallDisk.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

struct MappedFileTest : ::testing::Test {
  test::TempDir dir;
};

// Returns a copy, so the text stays valid after a temporary mapping is gone.
std::string Bytes(const TMappedFile& mapped) {
  return {reinterpret_cast<const char*>(mapped.Data()), static_cast<std::size_t>(mapped.Size())};
}

TEST_F(MappedFileTest, ReadingMapsTheWholeFileAndNothingElse) {
  const std::string content(100'000, 'c');
  WriteFile(dir / "file", content);
  EXPECT_EQ(Bytes(TMappedFile::MapForReading((dir / "file").string())), content);
  WriteFile(dir / "empty", "");
  // On POSIX systems mmap refuses a length of 0, so an empty file cannot go the ordinary way, yet
  // it must still open.
  const TMappedFile empty = TMappedFile::MapForReading((dir / "empty").string());
  EXPECT_EQ(empty.Size(), 0u);
  fs::create_directories(dir / "folder");
  for (const char* name : {"missing", "folder"}) {
    EXPECT_THROW(TMappedFile::MapForReading((dir / name).string()), EFOpenError) << name;
  }
}

// Pages given back keep what was written, and what was written reaches the
// file without any write call.
TEST_F(MappedFileTest, WrittenPagesSurviveTheirRelease) {
  TFileStream file((dir / "out").string(), TFileMode::fmCreate);
  {
    TMappedFile mapped = TMappedFile::MapForWriting(file, 3 * 4096 + 10);
    EXPECT_EQ(fs::file_size(dir / "out"), 3 * 4096 + 10u) << "allocated whole at once";
    mapped.PreparePages(0, mapped.Size());
    std::memset(mapped.WritableData(), 'a', 4096);
    std::memset(mapped.WritableData() + 4096, 'b', 2 * 4096 + 10);
    mapped.ReleasePages(0, mapped.Size());
    EXPECT_EQ(Bytes(mapped), std::string(4096, 'a') + std::string(2 * 4096 + 10, 'b'));
    mapped.ReleasePages(100, 5000);  // not on page boundaries
    mapped.WritableData()[4096] = 'x';
  }
  file.Close();
  // Built in steps: GCC 12 warns falsely about a chain of string additions.
  std::string expected(4096, 'a');
  expected += 'x';
  expected.append(2 * 4096 + 9, 'b');
  EXPECT_EQ(ReadFile(dir / "out"), expected);
}

TEST_F(MappedFileTest, AFullDiskFailsTheAllocationNotALaterWrite) {
  // 8 MiB cannot fit on 1 MiB. The refusal must come while mapping, because storing to a mapped
  // page that the disk has no room for raises SIGBUS instead of an error code.
  test::SmallDisk disk(dir / "small", 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  TFileStream file((dir / "small/out").string(), TFileMode::fmCreate);
  try {
    TMappedFile::MapForWriting(file, 8 * 1024 * 1024);
    ADD_FAILURE() << "mapped more than the disk holds";
  } catch (const EInOutError& error) {
    EXPECT_TRUE(error.DiskFull()) << error.what();
  }
}

}  // namespace
}  // namespace tarn
