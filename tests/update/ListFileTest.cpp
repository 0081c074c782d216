/*
 * Pins down how TListFile reads a patch list: blocks by name through ReadSection, single values
 * through ReadValue. Most tests write a small list into a temporary folder and compare the answer
 * with a table of cases. A missing block or key is an ordinary answer, "FAIL" or an empty string,
 * while an unreadable file or an overlong line inside the block being read raises an exception.
 * Callers rely on that difference, so a change to either side shows up here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "tests/common/TempDir.h"
#include "update/list/ListFile.h"

namespace tarn {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;

class ListFileTest : public ::testing::Test {
 protected:
  // Writes the list and returns its path in the system's form.
  std::string WriteList(const std::string& content) {
    // Every call overwrites the same file, so a TListFile made earlier for this path sees the new
    // list at its next operation.
    test::WriteFile(dir_ / "files.lst", content);
    return dir_.SystemPath() + "files.lst";
  }

  test::TempDir dir_;
};

// A block that is absent or holds only blank lines gives the single line "FAIL", which a caller
// cannot tell from a block that really contains that line. Names must match exactly, case and
// inner spaces included, for the opening line and the closing one alike.
TEST_F(ListFileTest, ReadSectionFindsTheFirstBlockOfExactlyThatName) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  };
  const std::string longLine(kMaxListLine, 'x');  // the longest allowed, across two read buffers
  // Trimming removes characters up to code 32 from both ends and keeps bytes such as 0xA0. That
  // case needs the s suffix: without it the text would end at its first zero byte. Carriage
  // returns vanish even inside a line, so "a\rb" is read as "ab".
  const Case cases[] = {
      {"plain", "[self]\nLauncher.exe|abc|12\n[/self]\n", {"Launcher.exe|abc|12"}},
      {"absent", "[files]\na|b|1\n[/files]\n", {"FAIL"}},
      {"empty file", "", {"FAIL"}},
      {"blank lines only", "[self]\n  \n\t\r\n\n[/self]\n", {"FAIL"}},
      {"FAIL line", "[self]\nFAIL\n[/self]\n", {"FAIL"}},
      {"first of two", "[self]\na\n[/self]\n[self]\nb\n[/self]\n", {"a"}},
      {"other case", "[Self]\na\n[/Self]\n", {"FAIL"}},
      {"spaces inside brackets", "[ self ]\na\n[/ self ]\n", {"FAIL"}},
      {"spaces and CR around", "  [self] \t\r\n a\n\t[/self]\r\n", {"a"}},
      {"closing of another case", "[self]\na\n[/Self]\nb\n[/self]\n", {"a", "[/Self]", "b"}},
      {"nested look-alikes", "[self]\n[x]\ny\n[/x]\n[/self]\n", {"[x]", "y", "[/x]"}},
      {"lines outside ignored", "z\n[a]\nq\n[/a]\n[self]\nb\n[/self]\nw\n", {"b"}},
      {"trimmed below 33 only",
       "[self]\n\x01 a b\t\x1f\r\n\xa0\xff\n\0c\0\n[/self]\n"s,
       {"a b", "\xa0\xff", "c"}},
      {"CR not before LF dropped", "[self]\r\na\rb\r\r\n[/self]\r\n", {"ab"}},
      {"CR LF throughout", "[self]\r\na|1\r\nb|2\r\n[/self]\r\n", {"a|1", "b|2"}},
      {"no line length limit", "[self]\n" + longLine + "\n[/self]\n", {longLine}},
      {"unclosed at end of file", "[self]\na\n\nb", {"a", "b"}},
      {"unclosed and blank", "[self]\n \n", {"FAIL"}},
  };
  for (const auto& c : cases) {
    TListFile list(WriteList(c.content));
    EXPECT_EQ(list.ReadSection("self"), c.lines) << c.what;
  }
}

// A line is split at '|' and empty fields are dropped; the first field left is the key and the
// last one the value. "|Rev|5" thus gives 5, "Rev|1|2" gives 2, and a lone "Rev" is its own value.
TEST_F(ListFileTest, ReadValueTakesTheLastFieldOfTheFirstMatchingKeyLine) {
  struct Case {
    const char* what;
    std::string content;
    // Empty when the first block of that name has no such key, even if a later block has one.
    std::string value;
  };
  const Case cases[] = {
      {"plain", "[settings]\nRev|7\n[/settings]\n", "7"},
      {"last field wins", "[settings]\nRev|1|2\n[/settings]\n", "2"},
      {"empty fields skipped", "[settings]\n|Rev|5\n[/settings]\n", "5"},
      {"lone key", "[settings]\nRev\n[/settings]\n", "Rev"},
      {"other keys first", "[settings]\nName|x\n\n|||\nRev|3\n[/settings]\n", "3"},
      {"first line wins", "[settings]\nRev|1\nRev|2\n[/settings]\n", "1"},
      {"key case-sensitive", "[settings]\nrev|7\n[/settings]\n", ""},
      {"trimmed", "  [settings]\r\n\tRev|7 \r\n[/settings]\n", "7"},
      {"no key", "[settings]\nName|x\n[/settings]\n", ""},
      {"no block", "[self]\nRev|7\n[/self]\n", ""},
      {"key after the block", "[settings]\nA|1\n[/settings]\nRev|9\n", ""},
      {"second block ignored", "[settings]\nA|1\n[/settings]\n[settings]\nRev|9\n[/settings]\n",
       ""},
      {"unclosed, found", "[settings]\nA|1\nRev|4", "4"},
      {"unclosed, not found", "[settings]\nA|1\n", ""},
  };
  for (const auto& c : cases) {
    TListFile list(WriteList(c.content));
    EXPECT_EQ(list.ReadValue("settings", "Rev"), c.value) << c.what;
  }
}

TEST_F(ListFileTest, EveryOperationRereadsTheFileFromTheTop) {
  const std::string path = WriteList(
      "[files_critical]\nc|d1|1\n[/files_critical]\n[settings]\nRev|2\n[/settings]\n"
      "[self]\nTarnUpdater.exe|d0|9\n[/self]\n");
  TListFile list(path);
  const auto self = list.ReadSection("self");
  const auto critical = list.ReadSection("files_critical");
  const auto rev = list.ReadValue("settings", "Rev");
  // Asks again after reads of other blocks, one of which lies before [self] in the file, to show
  // that no read position carries over.
  EXPECT_EQ(list.ReadSection("self"), self);

  EXPECT_EQ(self, TListFile(path).ReadSection("self"));
  EXPECT_THAT(self, ElementsAre("TarnUpdater.exe|d0|9"));
  EXPECT_THAT(critical, ElementsAre("c|d1|1"));
  EXPECT_EQ(rev, "2");

  // Nothing is remembered between operations.
  WriteList("[settings]\nRev|3\n[/settings]\n");
  // The object was made before the rewrite, so the answer 3 can only come from opening the path
  // again.
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "3");
  EXPECT_THAT(list.ReadSection("self"), ElementsAre("FAIL"));
}

TEST_F(ListFileTest, AFileThatCannotBeOpenedOrReadRaises) {
  // A folder exists under its name but cannot be read as a file, which covers a failure other than
  // a missing path.
  std::filesystem::create_directory(dir_ / "folder");
  for (const std::string name : {"missing.lst", "folder"}) {
    // Constructed outside EXPECT_THROW: making the object must succeed even for a bad path, and
    // the error belongs to the read.
    TListFile list(dir_.SystemPath() + name);
    EXPECT_THROW(list.ReadSection("self"), EInOutError) << name;
    EXPECT_THROW(list.ReadValue("settings", "Rev"), EInOutError) << name;
  }
}

// One endless line would otherwise be held whole in memory. Only a block
// that is read is judged: one passed on the way to another is not.
TEST_F(ListFileTest, ALineLongerThanAnyRealOneIsADamagedListWhereItIsRead) {
  const std::string endless(3 * kMaxListLine, 'x');
  // Two overlong lines: one inside [self], one shaped like an opening line between the blocks.
  // Reading [settings] has to pass both without an error.
  test::WriteFile(dir_ / "bomb.lst", "[self]\n" + endless + "\n[/self]\n[" + endless +
                                         "]\n[settings]\nRev|4\n[/settings]\n");
  TListFile list(dir_.SystemPath() + "bomb.lst");
  EXPECT_THROW(list.ReadSection("self"), EDamagedList);
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "4");
  // The search for an absent block runs over both long lines to the end of the file and still
  // answers "FAIL" instead of raising.
  EXPECT_THAT(list.ReadSection("files_normal"), ElementsAre("FAIL"));
  EXPECT_THAT(list.ReadSection(std::string(3 * kMaxListLine, 'x')), ElementsAre("FAIL"))
      << "no block opens with a line too long to be read";
}

}  // namespace
}  // namespace tarn
