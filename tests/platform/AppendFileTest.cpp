#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/AppendFile.h"
#include "platform/os/Errors.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

// Writers with handles of their own, as two launchers sharing one log have:
// a write that first moves to the end and then writes would overwrite the
// other's line or leave it torn.
TEST(AppendFileTest, WritersSideBySideNeverOverwriteOrSplitEachOthersLines) {
  test::TempDir dir;
  const auto log = dir / "launcher.log";
  constexpr int kWriters = 6;
  constexpr int kLines = 300;
  const std::string padding(180, '.');
  {
    std::vector<std::jthread> writers;
    writers.reserve(kWriters);
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        for (int i = 0; i < kLines; ++i) {
          AppendToFile(log, "writer " + std::to_string(w) + " line " + std::to_string(i) + " " +
                                padding + "\n");
        }
      });
    }
  }
  std::istringstream lines(test::ReadFile(log));
  std::map<int, int> nextLine;
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    int writer = -1;
    int number = -1;
    char rest[256] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d %255s", &writer, &number, rest), 3)
        << line;
    ASSERT_EQ(rest, padding) << line;
    // Each writer's own lines keep their order.
    EXPECT_EQ(number, nextLine[writer]++) << line;
  }
  EXPECT_EQ(count, kWriters * kLines);
}

TEST(AppendFileTest, AFolderAtTheNameIsAnError) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "taken");
  EXPECT_THROW(AppendToFile(dir / "taken", "line\n"), EFCreateError);
}

}  // namespace
}  // namespace tarn
