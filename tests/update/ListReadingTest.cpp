#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Md5Hex;
using test::UpdateRun;
using test::WriteFile;

// Every file a case may name is served; its content follows from its name.
const char* const kServed[] = {"a.dat", "b.dat", "n.dat", "launcher", "a.dat.bz2", "B.DAT.delta"};

std::string Content(const std::string& name) { return "content of " + name; }

// The entry line of a served file, with a size field of the case's choosing.
std::string Entry(const std::string& name, const std::string& size = "64") {
  return name + "|" + Md5Hex(Content(name)) + "|" + size;
}

std::string Block(const std::string& name, const std::vector<std::string>& lines) {
  std::string text = "[" + name + "]\n";
  for (const auto& line : lines) text += line + "\n";
  return text + "[/" + name + "]\n";
}

std::string List(const std::string& rev, const std::vector<std::string>& critical,
                 const std::vector<std::string>& normal = {}, const std::string& self = {}) {
  std::string text = rev.empty() ? "" : Block("settings", {"Rev|" + rev});
  if (!self.empty()) text += Block("self", {self});
  return text + Block("files_critical", critical) + Block("files_normal", normal);
}

// A list as a run reads it: a block the run does not read is not judged, a
// field is judged when the run needs it, and a line the run cannot use fails
// that file alone. Only a list unreadable where the run reads it is damaged.
struct ListCase {
  const char* name;
  std::string list;
  std::vector<std::string> local;  // present with their listed content before the run
  bool forced;
  std::string result;                  // the log's last line
  std::vector<std::string> installed;  // hold their listed content after the run
  std::vector<std::string> fetched;    // requests besides the list's, sorted
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kLongLine(70 * 1024, 'x');

const ListCase kCases[] = {
    {"unreadNormalBlockIsNotJudged",
     List("0", {Entry("a.dat")}, {"junk", "n.dat|1", kLongLine}),
     {},
     false,
     "result: updated 1 files",
     {"a.dat"},
     {"/a.dat.bz2"}},
    {"readNormalBlockFailsOnlyItsBadLine",
     List("1", {Entry("a.dat")}, {"junk", Entry("n.dat")}),
     {},
     false,
     "result: failed: damaged list entry: junk",
     {"a.dat", "n.dat"},
     {"/a.dat.bz2", "/n.dat.bz2"}},
    {"forcedRunJudgesTheNormalBlock",
     List("0", {Entry("a.dat")}, {"n.dat|1"}),
     {},
     true,
     "result: failed: damaged list entry: n.dat|1",
     {"a.dat"},
     {"/a.dat.bz2"}},
    {"sizeOfAMatchingFileIsNotRead",
     List("0", {Entry("a.dat", "big")}),
     {"a.dat"},
     false,
     "result: up to date",
     {"a.dat"},
     {}},
    {"sizeOfAQueuedFileFailsThatFile",
     List("0", {Entry("a.dat", "big"), Entry("b.dat")}),
     {},
     false,
     "result: failed: damaged list entry: a.dat",
     {"b.dat"},
     {"/b.dat.bz2"}},
    {"severalBadLinesAreCounted",
     List("0", {"a.dat|1", Entry("b.dat"), "|||", Entry("n.dat", "-")}),
     {},
     false,
     "result: failed: 3 of 4 files could not be updated",
     {"b.dat"},
     {"/b.dat.bz2"}},
    {"unsafePathFailsItsEntryAndIsNeverUsed",
     List("0", {"..\\..\\evil|" + Md5Hex("evil") + "|10", "/tmp/evil|0|1", "C:evil|0|1",
                "\\evil|0|1", "a/../../evil|0|1", Entry("b.dat")}),
     {},
     false,
     "result: failed: 5 of 6 files could not be updated",
     {"b.dat"},
     {"/b.dat.bz2"}},
    {"malformedSelfEntryFailsTheLauncherUpdateOnly",
     List("0", {Entry("a.dat")}, {}, "launcher|1"),
     {},
     false,
     "result: failed: launcher update refused",
     {"a.dat"},
     {"/a.dat.bz2"}},
    {"sizeOfAMatchingSelfEntryIsNotRead",
     List("0", {Entry("a.dat")}, {}, Entry("launcher", "big")),
     {"a.dat", "launcher"},
     false,
     "result: up to date",
     {"a.dat", "launcher"},
     {}},
    // A download lands beside its file first; one that would land on another
    // listed file fails its own file and leaves the other alone.
    {"downloadOntoAListedFileFailsThatFile",
     List("0", {Entry("a.dat.bz2"), Entry("a.dat")}),
     {},
     false,
     "result: failed: damaged list entry: a.dat",
     {"a.dat.bz2"},
     {"/a.dat.bz2.bz2"}},
    {"downloadOntoAListedFileOfAnotherCaseAndBlock",
     List("1", {Entry("b.dat")}, {Entry("B.DAT.delta")}),
     {},
     false,
     "result: failed: damaged list entry: b.dat",
     {"B.DAT.delta"},
     {"/B.DAT.delta.bz2"}},
    {"fileThatNeedsNoDownloadClashesWithNothing",
     List("0", {Entry("a.dat"), Entry("a.dat.bz2")}),
     {"a.dat"},
     false,
     "result: updated 1 files",
     {"a.dat", "a.dat.bz2"},
     {"/a.dat.bz2.bz2"}},
    {"missingRevIsADamagedList",
     List("", {Entry("a.dat")}),
     {},
     false,
     "result: failed: patch list damaged",
     {},
     {}},
    {"revNotANumberIsADamagedList",
     List("one", {Entry("a.dat")}),
     {},
     false,
     "result: failed: patch list damaged",
     {},
     {}},
    {"overlongLineWhereTheRunReadsIsADamagedList",
     List("1", {Entry("a.dat")}, {kLongLine}),
     {},
     false,
     "result: failed: patch list damaged",
     {},
     {}},
};

class ListReading : public UpdateRun, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListReading, JudgesWhatTheRunReadsAndFailsNoMoreThanTheBadLine) {
  const ListCase& c = GetParam();
  for (const char* name : kServed) patch.Put(name, Content(name));
  patch.PublishText(c.list);
  for (const auto& name : c.local) WriteFile(game / name, Content(name));

  RunUpdate(c.forced);

  EXPECT_EQ(LastLogLine(), c.result);
  for (const auto& name : c.installed) EXPECT_EQ(Game(name), Content(name)) << name;
  std::vector<std::string> fetched;
  for (const auto& request : server.Requests()) {
    if (request.target != "/files.lst.bz2") fetched.push_back(request.target);
  }
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, c.fetched);
  EXPECT_EQ(WrittenOutside(), "");
  EXPECT_FALSE(fs::exists("/tmp/evil"));
  std::string expectedTree;
  for (const auto& name : c.installed) expectedTree += name + "\n";
  EXPECT_EQ(test::ListTree(game), expectedTree) << "the list and every temporary are gone";
}

INSTANTIATE_TEST_SUITE_P(Cases, ListReading, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tarn
