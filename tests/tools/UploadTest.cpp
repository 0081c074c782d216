#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/common/BZip2Data.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::HasSubstr;

bool RcloneOnPath() {
  int status = -1;
  test::CaptureOutput({"/bin/sh", "-c", "command -v rclone"}, &status);
  return status == 0;
}

// Every file below root with its content, the publisher's state file left out:
// what a client can read from a server holding root.
std::map<std::string, std::string> Served(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).generic_string();
    if (entry.is_regular_file() && !name.starts_with(".tarn-publish"))
      files[name] = ReadFile(entry.path());
  }
  return files;
}

// A local directory as the rclone remote "bucket", set up through rclone's
// environment alone, standing in for an object store.
struct UploadTest : ::testing::Test {
  TempDir root;
  fs::path game = root / "game";
  fs::path output = root / "output";
  fs::path bucket = root / "bucket/patch";

  void SetUp() override {
    if (!RcloneOnPath()) GTEST_SKIP() << "rclone is not installed";
    ::setenv("RCLONE_CONFIG_BUCKET_TYPE", "local", 1);
    ::setenv("RCLONE_CONFIG", (root / "no-rclone.conf").c_str(), 1);
  }

  struct Run {
    int status = -1;
    std::string output;
  };

  Run PublishAndUpload() {
    Run run;
    run.output = test::CaptureOutput(
        {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", std::string(TARN_BIN_DIR) + "/tarn-publish",
         "--upload", "bucket:" + bucket.string(), game.string(), output.string()},
        &run.status);
    return run;
  }
};

TEST_F(UploadTest, ARemoteNeverHoldsAListNamingCopiesItLacks) {
  WriteFile(game / "bin/game.exe", test::RandomBytes(300'000));
  WriteFile(game / "data/level.map", test::CompressibleBytes(200'000));
  const auto first = PublishAndUpload();
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(Served(bucket), Served(output));
  EXPECT_FALSE(fs::exists(bucket / ".tarn-publish-state"));
  const std::string firstList = ReadFile(bucket / "files.lst");

  // A new release whose new copy the remote refuses (a folder stands where it
  // goes): the copies' step fails, so the list's step must not run.
  WriteFile(game / "data/level.map", test::CompressibleBytes(250'000, 3));
  WriteFile(game / "data/new.map", test::RandomBytes(1000));
  WriteFile(bucket / "data/new.map.bz2/obstacle", "");
  const auto refused = PublishAndUpload();
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_THAT(refused.output, HasSubstr("the patch list was not uploaded"));
  EXPECT_EQ(ReadFile(bucket / "files.lst"), firstList);

  fs::remove_all(bucket / "data/new.map.bz2");
  const auto retried = PublishAndUpload();
  ASSERT_EQ(retried.status, 0) << retried.output;
  EXPECT_THAT(retried.output, HasSubstr("Uploaded to bucket:"));
  EXPECT_EQ(Served(bucket), Served(output));
}

TEST_F(UploadTest, AMissingRcloneIsNamedAndNothingIsUploaded) {
  WriteFile(game / "readme.txt", "read me");
  const std::string path = ::getenv("PATH");
  ::setenv("PATH", (root / "empty").c_str(), 1);
  const auto run = PublishAndUpload();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("cannot run rclone"));
  EXPECT_FALSE(fs::exists(bucket));
}

}  // namespace
}  // namespace tarn
