/*
 * Runs whole updates in which a file may be brought up to date by a patch instead of a full
 * download. One group of tests publishes successive versions with the real tarn-publish program
 * and checks which local versions get a patch; the other spoils a patch in a different way for
 * each case and expects the whole file instead. Both judge a run by the installed content, the
 * requests the server saw, the progress events and the log. Requests and log text pile up over
 * several runs, so the helpers cut out the part belonging to the last one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/StringHelpers.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/ChildProcess.h"
#include "tests/update/UpdateRunFixture.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Md5Hex;
using test::WriteFile;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// One version of a large game file: the same random base each time, with a
// mark of its own at a place of its own.
std::string Version(int n) {
  // The fixed seed gives the same base on every call. Version 4 has its mark at byte 120,000 and
  // version 5 at 150,000, so two versions differ only in those two short places and a patch
  // between them stays small. The mark replaces as many bytes as it has, so the length stays at
  // 400,000 as long as the place lies inside the file.
  std::string content = test::RandomBytes(400'000, 26);
  const std::string mark = "version " + std::to_string(n);
  content.replace(static_cast<std::size_t>(n) * 30'000, mark.size(), mark);
  return content;
}

struct DeltaRun : test::UpdateRun {
  // The requests of the last run.
  std::vector<std::string> Targets(std::size_t before) const {
    // The caller passes the number of requests noted before the run; the server keeps earlier ones
    // in front of them.
    std::vector<std::string> targets;
    const auto requests = server.Requests();
    for (std::size_t i = before; i < requests.size(); ++i) targets.push_back(requests[i].target);
    return targets;
  }
  // The log of the last run.
  std::string RunLog() const {
    const std::string log = test::ReadFile(state / "TarnUpdater/launcher.log");
    // The last occurrence starts the latest run. If the text is missing altogether, substr throws
    // std::out_of_range and the test fails.
    return log.substr(log.rfind("run started"));
  }
};

// Publishes versions 1 to 5 of a game with the publisher's own history.
struct PublishedRun : DeltaRun {
  // The same file as the list names it and as a request names it. The space in the name is
  // deliberate: it must survive the publisher and be encoded in the URL.
  static constexpr const char* kPath = "data\\big map.dat";
  static constexpr const char* kServed = "/data/big%20map.dat";

  void PublishVersions(int last) {
    const fs::path source = state / "source";
    WriteFile(source / "readme.txt", "read me");
    // Versions are published in order into the same served directory, which lets the publisher
    // build patches from the ones before.
    for (int n = 1; n <= last; ++n) {
      WriteFile(source / "data/big map.dat", Version(n));
      int status = -1;
      // The shell only joins the error output to the normal output, so that a failure message
      // shows both. The program and its arguments are passed as separate words ($0 and $@), which
      // keeps paths with spaces whole.
      const std::string output = test::CaptureOutput(
          {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", std::string(TARN_BIN_DIR) + "/tarn-publish",
           "--rev", std::to_string(n), source.string(), served.string()},
          &status);
      ASSERT_EQ(status, 0) << output;
    }
  }
};

// Within the publisher's history each version takes its own direct patch and
// nothing else of the file; older versions and changed files take the whole
// copy. The bar and the caption follow what is fetched.
TEST_F(PublishedRun, VersionsWithinTheHistoryUpdateThroughTheirOwnPatch) {
  // An ASSERT inside the helper leaves only the helper; this wrapper stops the test as well.
  ASSERT_NO_FATAL_FAILURE(PublishVersions(5));
  std::string changed = Version(4);
  // Flips one bit well away from the marks. The file looks like version 4 but has an MD5 that no
  // patch starts from.
  changed[123] = static_cast<char>(changed[123] ^ 1);
  const struct {
    const char* name;
    std::string local;
    bool patched;
  } cases[] = {
      {"one behind", Version(4), true},    {"two behind", Version(3), true},
      {"three behind", Version(2), true},  {"four behind", Version(1), false},
      {"changed locally", changed, false},
  };
  const std::string wanted = Md5Hex(Version(5));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Already equal to the published copy, so the run has just one file to update.
    WriteFile(game / "readme.txt", "read me");
    WriteFile(game / "data/big map.dat", c.local);
    const std::string patchTarget =
        std::string(kServed) + "." + Md5Hex(c.local) + "-" + wanted + ".delta";
    const auto before = server.Requests().size();
    RunUpdate();
    EXPECT_EQ(Md5Hex(Game("data/big map.dat")), wanted);
    EXPECT_EQ(LastLogLine(), "result: updated 1 files");
    EXPECT_EQ(test::ListTree(game), "data/big map.dat\nreadme.txt\n") << "nothing left beside";
    const auto targets = Targets(before);
    const std::string whole = std::string(kServed) + ".bz2";
    if (c.patched) {
      EXPECT_THAT(targets, Contains(patchTarget));
      EXPECT_THAT(targets, Not(Contains(whole)));
      EXPECT_THAT(Steps(), Contains(std::string("status Patching..|") + kPath));
      // The patch's own size on the server is what the progress bar must use as its maximum, not
      // the size of the whole copy.
      const auto size = fs::file_size(served / "data" /
                                      ("big map.dat." + Md5Hex(c.local) + "-" + wanted + ".delta"));
      EXPECT_THAT(window.events, Contains("overall-max " + std::to_string(size)))
          << "the bar counts the patch's bytes";
      EXPECT_THAT(RunLog(), HasSubstr(std::string("patched ") + kPath));
    } else {
      EXPECT_THAT(targets, Contains(whole));
      EXPECT_THAT(targets, Not(Contains(HasSubstr(".delta"))));
      EXPECT_THAT(Steps(), Not(Contains(HasSubstr("Patching.."))));
      EXPECT_THAT(RunLog(), HasSubstr(std::string("patch for ") + kPath +
                                      " not used: none from the local version " + Md5Hex(c.local) +
                                      "; fetching the whole file"));
    }
  }
}

constexpr std::size_t kFileSize = 200'000;

std::string OldContent() { return test::RandomBytes(kFileSize, 3); }
std::string NewContent() {
  std::string content = OldContent();
  // Nine bytes replace nine, so old and new content have the same length and differ only there.
  content.replace(1000, 9, "new bytes");
  return content;
}

// Every way a patch can fail ends with the whole copy, the file right, and
// the log naming why.
struct Fallback {
  const char* name;
  // Places the patch for keep.dat, spoilt, and gives the list to publish.
  std::function<std::string(test::PatchSet&)> arrange;
  const char* logged;  // part of the reason in the log
  friend void PrintTo(const Fallback& c, std::ostream* os) { *os << c.name; }
};

void FlipByte(const fs::path& file, std::size_t at) {
  // XOR with a nonzero value is sure to change the byte, and the length stays the same, so a size
  // check cannot notice the damage. The position must lie inside the file.
  std::string bytes = test::ReadFile(file);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
  WriteFile(file, bytes);
}

// Each entry adds a patch, spoils one thing and returns the list to publish. In the two damaged
// cases the list is not adapted to the changed file.
const Fallback kFallbacks[] = {
    {"noPatchFromThisVersion",
     [](test::PatchSet& set) {
       // The patch starts from content made with another seed, which the local file doesn't have.
       set.AddPatch("keep.dat", test::RandomBytes(kFileSize, 4), NewContent());
       return set.ListText();
     },
     "none from the local version"},
    {"patchNotOnTheServer",
     [](test::PatchSet& set) {
       // The list still names the patch, so the failure appears only when it is requested.
       fs::remove(set.AddPatch("keep.dat", OldContent(), NewContent()).file);
       return set.ListText();
     },
     "download failed (HTTP 404"},
    {"damagedPatch",
     [](test::PatchSet& set) {
       const fs::path file = set.AddPatch("keep.dat", OldContent(), NewContent()).file;
       FlipByte(file, 12);
       return set.ListText();
     },
     ""},
    {"damagedPatchBody",
     [](test::PatchSet& set) {
       const fs::path file = set.AddPatch("keep.dat", OldContent(), NewContent()).file;
       FlipByte(file, fs::file_size(file) - 5);
       return set.ListText();
     },
     ""},
    {"patchLongerThanListed",
     [](test::PatchSet& set) {
       const fs::path file = set.AddPatch("keep.dat", OldContent(), NewContent()).file;
       // Four bytes more than listed, with the genuine patch in front.
       WriteFile(file, test::ReadFile(file) + "more");
       return set.ListText();
     },
     "size"},
    {"patchWithAnotherResult",
     [](test::PatchSet& set) {
       // Listed as making the new content, it makes other content.
       std::string other = NewContent();
       other.replace(2000, 5, "other");
       const fs::path made = set.AddPatch("keep.dat", OldContent(), other).file;
       // The patch really leads to the other content, but its file name and list entry are changed
       // to promise the new content. It therefore downloads and applies, and only the MD5 of the
       // result gives it away.
       fs::rename(made, ReplaceAll(made.string(), Md5Hex(other), Md5Hex(NewContent())));
       return ReplaceAll(set.ListText(), Md5Hex(other), Md5Hex(NewContent()));
     },
     "MD5"},
};

class DeltaRunFallback : public DeltaRun, public ::testing::WithParamInterface<Fallback> {};

TEST_P(DeltaRunFallback, FetchesTheWholeFile) {
  WriteFile(game / "keep.dat", OldContent());
  const std::string listed = patch.Add("files_critical", "keep.dat", NewContent());
  // The whole file is added before arrange runs, so the list text that arrange returns offers it
  // beside the patch.
  patch.PublishText(GetParam().arrange(patch));
  RunUpdate();
  EXPECT_EQ(Md5Hex(Game("keep.dat")), Md5Hex(NewContent()));
  // The maximum may first be set for the patch, so the last event counts. The expected number is
  // the last field of the listed line.
  EXPECT_EQ(window.Filtered({"overall-max"}).back(),
            "overall-max " + listed.substr(listed.rfind('|') + 1))
      << "the bar counts the whole copy that came instead"
      << ::testing::PrintToString(window.events);
  EXPECT_EQ(LastLogLine(), "result: updated 1 files");
  // One request for the whole file is enough: the fallback happens within the same run.
  EXPECT_EQ(Fetches("/keep.dat.bz2"), 1);
  EXPECT_EQ(test::ListTree(game), "keep.dat\n") << "no patch and no temporary left";
  const std::string log = RunLog();
  const auto said = log.find("patch for keep.dat not used: ");
  ASSERT_NE(said, std::string::npos) << log;
  // Cuts out just this log line, so that the reason and the ending are looked for in the same
  // message.
  const std::string line = log.substr(said, log.find('\n', said) - said);
  EXPECT_THAT(line, HasSubstr(GetParam().logged));
  EXPECT_THAT(line, ::testing::EndsWith("; fetching the whole file"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeltaRunFallback, ::testing::ValuesIn(kFallbacks),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace tarn
