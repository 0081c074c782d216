#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CreatedFiles.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"
#include "tests/delta/PatchFixture.h"
#include "update/install/Leftovers.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

const std::string kHelper = std::string(TARN_BIN_DIR) + "/tarn_apply_patch_helper";

struct ApplyKillTest : ::testing::Test {
  test::TempDir dir;
  fs::path game = dir / "game";
  fs::path target = game / "data/a.dat";
  fs::path patch = dir / "a.dat.delta";
  fs::path marker = dir / "stopped";
  std::string old = test::RandomBytes(300'000, 11) + test::CompressibleBytes(300'000, 11);
  std::string updated = test::Edited(old, 11, 40);

  std::vector<std::string> Command(const std::vector<std::string>& stop) const {
    std::vector<std::string> argv = {kHelper, target.string(), patch.string(), target.string(),
                                     test::Md5Hex(updated)};
    argv.insert(argv.end(), stop.begin(), stop.end());
    return argv;
  }

  std::string Content() const { return test::Md5Hex(ReadFile(target)); }

  // What the next run does first: removes the hidden temporary.
  void RemoveLeftoversOfTheList() {
    BeginCreatedFiles(game);
    RemoveLeftovers({"data\\a.dat"}, std::nullopt);
    EndCreatedFiles();
  }
};

// The new content is made in a hidden temporary and renamed over the old
// file only once verified: a kill at any moment before leaves the old file
// whole, and the next run puts the new one in place.
TEST_F(ApplyKillTest, AKillAtAnyMomentLeavesTheOldFileOrTheNew) {
  // Many small segments, so that the stops fall between them and inside.
  test::WritePatch(dir / "made.delta", old, updated, {0, 64 * 1024});
  const std::uint64_t size = fs::file_size(dir / "made.delta");
  const struct {
    const char* what;
    std::vector<std::string> stop;
  } cases[] = {
      {"before the first block", {"--stop-at", "0", marker.string()}},
      {"a third in", {"--stop-at", std::to_string(size / 3), marker.string()}},
      {"two thirds in", {"--stop-at", std::to_string(size * 2 / 3), marker.string()}},
      {"verified, not yet in place", {"--stop-before-commit", marker.string()}},
  };
  for (const auto& c : cases) {
    WriteFile(target, old);
    fs::copy_file(dir / "made.delta", patch, fs::copy_options::overwrite_existing);
    fs::remove(marker);
    test::ChildProcess helper(Command(c.stop), game);
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(marker); })) << c.what;
    helper.Kill();
    EXPECT_EQ(helper.WaitFor(std::chrono::seconds(20)), 128 + SIGKILL) << c.what;
    EXPECT_EQ(Content(), test::Md5Hex(old)) << c.what;

    RemoveLeftoversOfTheList();
    EXPECT_EQ(test::ListTree(game), "data/a.dat\n") << c.what;
    fs::copy_file(dir / "made.delta", patch, fs::copy_options::overwrite_existing);
    test::ChildProcess next(Command({}), game);
    EXPECT_EQ(next.WaitFor(std::chrono::seconds(60)), 0) << c.what;
    EXPECT_EQ(Content(), test::Md5Hex(updated)) << c.what;
    EXPECT_EQ(test::ListTree(game), "data/a.dat\n") << c.what;
  }
}

}  // namespace
}  // namespace tarn
