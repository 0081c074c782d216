#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/LauncherSettings.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

using test::ScopedCurrentDir;
using test::TempDir;
using ::testing::ElementsAre;

TEST(LoadSettings, SlotsInTheirOrder) {
  TempDir dir;
  test::WriteFile(dir / "options.ini",
                  "[main]\r\nTrayIconName=Tray\r\nLauncherTitle=My Game\r\n"
                  "PatchUrl=http://127.0.0.1/p/\r\nWebUrl=w\r\nForumUrl=f\r\n"
                  "FeaturesUrl=fe\r\nFacebookUrl=fb\r\nStartFile=bin\\game\r\nPublicKey= k= \r\n");
  ScopedCurrentDir here(dir.Path());
  ASSERT_TRUE(LoadSettings());
  EXPECT_THAT(*LauncherSettings, ElementsAre(dir.SystemPath(), "My Game", "http://127.0.0.1/p/",
                                             "w", "f", "fe", "fb", "Tray", "bin\\game", "k="));
}

struct SettingsCase {
  friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* ini;
  std::vector<std::string> slots1to8;
};

class LoadSettingsEdges : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(LoadSettingsEdges, SlotsHoldWhatTheFileSays) {
  TempDir dir;
  test::WriteFile(dir / "options.ini", GetParam().ini);
  ScopedCurrentDir here(dir.Path());
  ASSERT_TRUE(LoadSettings());
  ASSERT_EQ(LauncherSettings->size(), 10u);
  EXPECT_EQ(std::vector<std::string>(LauncherSettings->begin() + 1, LauncherSettings->end() - 1),
            GetParam().slots1to8);
  EXPECT_EQ(Setting(SettingSlot::PublicKey), "") << "no key: lists are not verified";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSettingsEdges,
    ::testing::Values(
        SettingsCase{"emptyFile", "", {"", "", "", "", "", "", "", "system\\tarn.exe"}},
        SettingsCase{"missingSection",
                     "[other]\nLauncherTitle=x\n",
                     {"", "", "", "", "", "", "", "system\\tarn.exe"}},
        SettingsCase{
            "startFilePresentButEmpty", "[main]\nStartFile=\n", {"", "", "", "", "", "", "", ""}},
        SettingsCase{"valuesNotValidated",
                     "[main]\nPatchUrl=not a url\nForumUrl=0\n",
                     {"", "not a url", "", "0", "", "", "", "system\\tarn.exe"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LoadSettings, LongValueCutTo2047Characters) {
  TempDir dir;
  test::WriteFile(dir / "options.ini", "[main]\nLauncherTitle=" + std::string(5000, 't') + "\n");
  ScopedCurrentDir here(dir.Path());
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ((*LauncherSettings)[1], std::string(2047, 't'));
}

TEST(LoadSettings, MissingFileLeavesSlotZeroAlone) {
  TempDir dir;
  test::WriteFile(dir / "elsewhere/options.ini", "[main]\n");
  ScopedCurrentDir here(dir.Path());
  EXPECT_FALSE(LoadSettings());
  EXPECT_THAT(*LauncherSettings, ElementsAre(dir.SystemPath()));
}

TEST(LoadSettings, AtTheRootSlotZeroIsSlashBackslash) {
  ScopedCurrentDir root("/");
  LoadSettings();
  EXPECT_EQ((*LauncherSettings)[0], "/\\");
}

}  // namespace
}  // namespace tarn
