/*
 * Checks what LoadSettings puts into the global LauncherSettings for different options.ini files.
 * Each file-based test writes into its own temporary folder and makes that the current directory
 * before loading, since LoadSettings takes no path. The results are then compared as one flat
 * list, or member by member where just one matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/LauncherSettings.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

using test::ScopedCurrentDir;
using test::TempDir;
using ::testing::ElementsAre;

// Stands for a PublicKey that is not set, which the tables must tell apart from one that is set
// but empty.
constexpr const char* kAbsent = "(absent)";

// The settings as one list, so that a table can state them all at once.
std::vector<std::string> Values(const TLauncherSettings& s) {
  return {s.LauncherTitle, s.PatchUrl,    s.WebUrl,
          s.ForumUrl,      s.FeaturesUrl, s.FacebookUrl,
          s.TrayIconName,  s.StartFile,   s.PublicKey.value_or(kAbsent),
          s.Channel};
}

// Gives each key a different value, so that two swapped members would show. The PublicKey line
// also checks that surrounding spaces go while a "=" inside the value stays.
TEST(LoadSettings, EveryKeyInItsMember) {
  TempDir dir;
  test::WriteFile(dir / "options.ini",
                  "[main]\r\nTrayIconName=Tray\r\nLauncherTitle=My Game\r\n"
                  "PatchUrl=http://127.0.0.1/p/\r\nWebUrl=w\r\nForumUrl=f\r\n"
                  "FeaturesUrl=fe\r\nFacebookUrl=fb\r\nStartFile=bin\\game\r\nPublicKey= k= \r\n"
                  "Channel=beta\r\n");
  ScopedCurrentDir here(dir.Path());
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(LauncherSettings->BaseDir, dir.SystemPath());
  EXPECT_THAT(Values(*LauncherSettings),
              ElementsAre("My Game", "http://127.0.0.1/p/", "w", "f", "fe", "fb", "Tray",
                          "bin\\game", "k=", "beta"));
}

// PrintTo makes a failing case show its name instead of raw bytes.
struct SettingsCase {
  friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* ini;
  std::vector<std::string> values;  // LauncherTitle to Channel
};

class LoadSettingsEdges : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(LoadSettingsEdges, MembersHoldWhatTheFileSays) {
  TempDir dir;
  test::WriteFile(dir / "options.ini", GetParam().ini);
  ScopedCurrentDir here(dir.Path());
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(Values(*LauncherSettings), GetParam().values);
}

// The defaults differ when a key is present but empty: StartFile becomes empty instead of its
// default, PublicKey counts as set, and Channel still falls back to "main". Keys in another
// section are ignored, and odd values are taken as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSettingsEdges,
    ::testing::Values(
        SettingsCase{
            "emptyFile", "", {"", "", "", "", "", "", "", "system\\tarn.exe", kAbsent, "main"}},
        SettingsCase{"missingSection",
                     "[other]\nLauncherTitle=x\nPublicKey=k\nChannel=beta\n",
                     {"", "", "", "", "", "", "", "system\\tarn.exe", kAbsent, "main"}},
        SettingsCase{"presentButEmpty",
                     "[main]\nStartFile=\nPublicKey=\nChannel=\n",
                     {"", "", "", "", "", "", "", "", "", "main"}},
        SettingsCase{"valuesNotValidated",
                     "[main]\nPatchUrl=not a url\nForumUrl=0\nPublicKey=abc\nChannel=a b\n",
                     {"", "not a url", "", "0", "", "", "", "system\\tarn.exe", "abc", "a b"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LoadSettings, LongValueCutTo2047Characters) {
  TempDir dir;
  test::WriteFile(dir / "options.ini", "[main]\nLauncherTitle=" + std::string(5000, 't') + "\n");
  ScopedCurrentDir here(dir.Path());
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(LauncherSettings->LauncherTitle, std::string(2047, 't'));
}

// The only options.ini lies in a subfolder, so it must not be found. LoadSettings returns false,
// yet LauncherSettings is still filled in with the base directory and an empty title.
TEST(LoadSettings, MissingFileLeavesTheBaseDirectoryAlone) {
  TempDir dir;
  test::WriteFile(dir / "elsewhere/options.ini", "[main]\nLauncherTitle=x\n");
  ScopedCurrentDir here(dir.Path());
  EXPECT_FALSE(LoadSettings());
  EXPECT_EQ(LauncherSettings->BaseDir, dir.SystemPath());
  EXPECT_EQ(LauncherSettings->LauncherTitle, "");
}

// The result of LoadSettings is not checked, as the test does not control whether the root holds
// an options.ini; the base directory is expected either way.
TEST(LoadSettings, AtTheRootTheBaseDirectoryIsSlashBackslash) {
  ScopedCurrentDir root("/");
  LoadSettings();
  EXPECT_EQ(LauncherSettings->BaseDir, "/\\");
}

}  // namespace
}  // namespace tarn
