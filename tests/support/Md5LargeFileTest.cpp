#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/Md5.h"
#include "tests/common/OracleMd5.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// The bit count passes 2^32 and the size no longer fits a 32-bit count: the
// whole file is still hashed. The file is sparse, on tmpfs where there is one,
// where its hole reads as the shared zero page rather than filling the cache.
TEST(Md5LargeFile, FilesOfFourGibibytesAndMoreAreHashedWhole) {
  const fs::path folder = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
  std::string name = (folder / "tarn-md5-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::unique_ptr<const char, void (*)(const char*)> removal(
      name.c_str(), [](const char* n) { ::unlink(n); });
  const off_t size = (off_t{1} << 32) + 5;
  ASSERT_EQ(::truncate(name.c_str(), size - 5), 0);
  {
    std::ofstream tail(name, std::ios::binary | std::ios::app);
    tail << "tail!";
  }
  ASSERT_EQ(fs::file_size(name), static_cast<std::uintmax_t>(size));
  EXPECT_EQ(DigestToHex(DigestFile(name)), test::OracleMd5(name));
}

}  // namespace
}  // namespace tarn
