/*
 * Checks reading and writing of INI files, through GetPrivateProfileString and through TIniFile. A
 * table of small files fixes the reading rules, and each row is looked up both ways so that the
 * two cannot drift apart. The remaining cases cover the length limit, edits that leave other
 * entries alone, where a bare file name leads, and a failed write.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "platform/os/Errors.h"
#include "platform/os/Profile.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

using test::TempDir;

// One file and one lookup in it; expected is DEF where the key must count as absent.
struct ReadCase {
  // GoogleTest finds this by argument lookup and prints the row's name instead of the raw bytes of
  // the struct.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* ini;
  const char* section;
  const char* key;
  const char* expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, ValueAsThePlatformGivesIt) {
  const auto& c = GetParam();
  TempDir dir;
  test::WriteFile(dir / "o.ini", c.ini);
  EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "DEF", dir.SystemPath() + "o.ini"),
            c.expected);
  // The same lookup that tells an absent key (the default) from an empty one.
  const auto found = TIniFile(dir.SystemPath() + "o.ini").ReadOptionalString(c.section, c.key);
  EXPECT_EQ(found.value_or("DEF"), c.expected);
  // DEF doubles as the mark of absence, so no row may use it as a real value. The empty string of
  // presentButEmpty still counts as found.
  EXPECT_EQ(found.has_value(), std::string_view(c.expected) != "DEF");
}

// A repeated section is not merged: a key that stands only in the second [main] is missing. The
// row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"plain", "[main]\nKey=value\n", "main", "Key", "value"},
        ReadCase{"caseInsensitive", "[MAIN]\nkEY=v\n", "Main", "key", "v"},
        ReadCase{"spacesTrimmed", "  [ main ]  \r\n  Key  =  a b  \r\n", "main", "Key", "a b"},
        ReadCase{"presentButEmpty", "[main]\nKey=\n", "main", "Key", ""},
        ReadCase{"missingKey", "[main]\nOther=1\n", "main", "Key", "DEF"},
        ReadCase{"missingSection", "[other]\nKey=1\n", "main", "Key", "DEF"},
        ReadCase{"firstKeyWins", "[main]\nKey=1\nKey=2\n", "main", "Key", "1"},
        ReadCase{"firstSectionWins", "[main]\nA=1\n[main]\nKey=2\n", "main", "Key", "DEF"},
        ReadCase{"otherSectionNotRead", "[x]\nKey=1\n[main]\n", "main", "Key", "DEF"},
        ReadCase{"quotesStripped", "[main]\nKey=\"a=b\"\n", "main", "Key", "a=b"},
        ReadCase{"byteOrderMark", "\xEF\xBB\xBF[main]\nKey=v\n", "main", "Key", "v"},
        ReadCase{"emptyFile", "", "main", "Key", "DEF"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Profile, ValueCutTo2047Characters) {
  TempDir dir;
  // The 953 characters beyond the limit are dropped without an error.
  test::WriteFile(dir / "o.ini", "[main]\nKey=" + std::string(3000, 'x') + "\n");
  const auto value = GetPrivateProfileString("main", "Key", "", dir.SystemPath() + "o.ini");
  EXPECT_EQ(value, std::string(2047, 'x'));
}

TEST(Profile, MissingFileGivesTheDefault) {
  EXPECT_EQ(GetPrivateProfileString("main", "Key", "d", "/no/such/file.ini"), "d");
}

TEST(Profile, WriterAddsReplacesAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir.SystemPath() + "w.ini";
  test::WriteFile(dir / "w.ini", "[main]\nA=1\n\n[other]\nB=2\n");
  TIniFile ini(path);
  // Section and key names match in any case: this adds to the existing [main], and the next write
  // replaces A instead of adding a second key. The last one has to create its section.
  ini.WriteString("MAIN", "c", "3");
  ini.WriteString("main", "a", "9");
  ini.WriteString("new", "K", "v");
  EXPECT_EQ(ini.ReadString("main", "A", ""), "9");
  EXPECT_EQ(ini.ReadString("main", "C", ""), "3");
  EXPECT_EQ(ini.ReadString("other", "B", ""), "2");
  EXPECT_EQ(ini.ReadString("new", "K", ""), "v");
}

TEST(Profile, BareNameGoesToTheConfigurationDirectory) {
  TempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because a later setenv may invalidate the pointer from getenv. After that, old
  // serves only to tell whether the variable was set.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  TIniFile("bare.ini").WriteString("main", "Installed", "1");
  // Both the folder and the file are new, and the writer ends its lines with CR LF.
  EXPECT_EQ(test::ReadFile(dir / "TarnUpdater/bare.ini"), "[main]\r\nInstalled=1\r\n");
  // The environment belongs to the whole process, so it is put back for later tests; a variable
  // that was unset must not come back as an empty one.
  if (old != nullptr) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(Profile, UnwritableFileRaisesUnableToWrite) {
  // Naming a file that cannot exist is no error yet; the exception is expected only from the
  // write.
  TIniFile ini("/proc/no-such-dir/x.ini");
  try {
    ini.WriteString("main", "K", "v");
    FAIL();
  } catch (const EIniFileException& error) {
    EXPECT_STREQ(error.what(), "Unable to write to /proc/no-such-dir/x.ini");
  }
}

}  // namespace
}  // namespace tarn
