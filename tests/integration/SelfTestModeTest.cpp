/*
 * Runs the launcher with --self-test and compares its exit status and its whole output with what
 * is expected, for the plain build, for bundles with different fonts and for a copy with a library
 * it cannot load. The fixture gives each test its own folders under one temporary root, which also
 * holds the altered copies, so the built launcher itself is never changed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"
#include "tests/integration/Headless.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

const fs::path kLauncher = fs::path(TARN_BIN_DIR) / "tarn-updater";

// The pattern must cover the whole text, so an empty pattern accepts only empty output. A dot does
// not match a newline, so an extra line fails too.
bool Matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

struct SelfTestMode : ::testing::Test {
  test::TempDir root;
  // These are built from root, which must stay declared before them. The constructor leaves state
  // uncreated, so that a test can tell whether a run made it.
  fs::path folder = root / "folder", home = root / "home", state = root / "state";

  SelfTestMode() {
    fs::create_directories(folder);
    fs::create_directories(home);
  }
  test::Finished SelfTest(const fs::path& executable) const {
    return test::RunToEnd({executable.string(), "--self-test"}, folder,
                          test::HeadlessEnvironment(home, state), root.Path());
  }
  // A copy of the launcher as a bundle holds it: qt.conf beside it, its
  // fonts in the runtime's library folder.
  fs::path Bundle(const std::vector<std::pair<std::string, std::string>>& fonts) const {
    const fs::path bundle = root / "bundle";
    fs::create_directories(bundle / "runtime/lib/fonts");
    // Throws if the copy already exists, so a caller building a second bundle has to remove the
    // first.
    fs::copy_file(kLauncher, bundle / "tarn-updater");
    WriteFile(bundle / "qt.conf", "[Paths]\nPrefix=runtime\nLibraries=lib\n");
    for (const auto& [name, content] : fonts)
      WriteFile(bundle / "runtime/lib/fonts" / name, content);
    return bundle / "tarn-updater";
  }
};

// Without a display, options.ini or a network, and writing nothing.
TEST_F(SelfTestMode, ABuildThatFindsItsArtworkPassesWithOneLine) {
  // Run outside a bundle, the launcher passes with 0 fonts; the same count fails in a bundle, as
  // the next test shows.
  const auto finished = SelfTest(kLauncher);
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_TRUE(
      Matches(finished.out, R"(tarn-updater [0-9.]+: self-test passed \(24 pictures, 0 fonts\)\n)"))
      << finished.out;
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(test::ListTree(folder), "");
  EXPECT_EQ(test::ListTree(home), "");
  EXPECT_FALSE(fs::exists(state));
}

TEST_F(SelfTestMode, ABundleNeedsItsFonts) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> fonts;
    int status;
    const char* stdoutRegex;
    const char* stderrRegex;
  };
  // The accepted face is just the four-byte OpenType tag OTTO and 60 zero bytes, while a web page
  // saved under a font's name is refused.
  const Case cases[] = {
      {"a face",
       {{"Face.otf", std::string("OTTO") + std::string(60, '\0')}},
       0,
       R"(.*self-test passed \(24 pictures, 1 fonts\)\n)",
       ""},
      {"none", {}, 1, "", R"(self-test failed: no fonts in .*/runtime/lib/fonts\n)"},
      {"a damaged face",
       {{"Face.ttf", "<html>not found</html>"}},
       1,
       "",
       R"(self-test failed: font .*/Face.ttf cannot be read\n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "bundle");
    const auto finished = SelfTest(Bundle(c.fonts));
    EXPECT_EQ(finished.status, c.status);
    EXPECT_TRUE(Matches(finished.out, c.stdoutRegex)) << finished.out;
    EXPECT_TRUE(Matches(finished.err, c.stderrRegex)) << finished.err;
  }
}

// What the run relies on before it lets a new build replace the launcher: a
// build that cannot load its libraries fails by itself, before any code of
// ours runs.
TEST_F(SelfTestMode, ABuildMissingALibraryFailsWith127) {
  const fs::path broken = root / "tarn-updater";
  fs::copy_file(kLauncher, broken);
  int status = -1;
  test::CaptureOutput(
      {"/usr/bin/patchelf", "--add-needed", "libtarn-missing.so.1", broken.string()}, &status);
  // Without this stop, a failed patch would leave a healthy copy and the checks below would blame
  // the launcher.
  ASSERT_EQ(status, 0) << "patchelf";
  const auto finished = SelfTest(broken);
  EXPECT_EQ(finished.status, 127);
  EXPECT_THAT(finished.err, ::testing::HasSubstr("libtarn-missing.so.1"));
}

}  // namespace
}  // namespace tarn
