/*
 * Checks how the patch blocks of an update list are read, looked up and refused. The tests write
 * list text to a temporary file, open it as a TListFile and pass it to ReadDeltaList, which groups
 * the patches by path; Find then picks one by path, old version and new version. Whether the
 * SHA-256 block counts depends on the DeltaDigests argument, so the same text can load in one mode
 * and raise EDamagedList in the other. Further tests check that older readers are undisturbed by
 * the new blocks and how a patch's file name is formed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "support/UrlPath.h"
#include "tests/common/TempDir.h"
#include "update/list/DeltaList.h"
#include "update/list/PatchList.h"
#include "update/list/SignedListContent.h"

namespace tarn {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

// Digests of the right length and alphabet, not of real content. The old versions hold digits
// only, so kNew is the one MD5 value here on which upper and lower case can be tested.
const std::string kOld1(32, '1');
const std::string kOld2(32, '2');
const std::string kNew = "0123456789abcdef0123456789abcdef";
const std::string kSha(64, 'e');

// A signed list as the publisher writes it, with and without the blocks
// for patches.
std::string ListText(bool withDeltas) {
  // Lines end in CRLF and fields are split by bars. The paths use backslashes, as the list does.
  std::string text =
      "[settings]\r\nRev|3\r\nSerial|1700000000\r\n[/settings]\r\n"
      "[self]\r\nLauncher|" +
      kOld1 +
      "|77\r\n[/self]\r\n"
      "[files_critical]\r\nsystem\\tarn.exe|" +
      kOld2 +
      "|12\r\n[/files_critical]\r\n"
      "[files_normal]\r\ndata\\a.dat|" +
      kNew +
      "|4096\r\n[/files_normal]\r\n"
      "[files_sha256]\r\nLauncher|" +
      kSha + "\r\nsystem\\tarn.exe|" + kSha + "\r\ndata\\a.dat|" + kSha + "\r\n[/files_sha256]\r\n";
  if (withDeltas) {
    // A patch line is path, old MD5, new MD5 and size; a digest line is path, old MD5 and SHA-256.
    // The sizes 300 and 310 differ so that a lookup shows which of the two patches it found.
    text += "[files_delta]\r\ndata\\a.dat|" + kOld1 + "|" + kNew + "|300\r\ndata\\a.dat|" + kOld2 +
            "|" + kNew + "|310\r\n[/files_delta]\r\n[files_delta_sha256]\r\ndata\\a.dat|" + kOld1 +
            "|" + kSha + "\r\ndata\\a.dat|" + kOld2 + "|" + kSha + "\r\n[/files_delta_sha256]\r\n";
  }
  return text;
}

struct DeltaListTest : ::testing::Test {
  test::TempDir dir;

  // The path is joined without a separator, so SystemPath must end in one. Calls with the default
  // name overwrite the same file.
  std::string Write(const std::string& text, const char* name = "files.lst") {
    test::WriteFile(dir / name, text);
    return dir.SystemPath() + name;
  }
  // With kNone, the default here, patches load with an empty Sha256 even if the list gives one.
  DeltaList Read(const std::string& text, DeltaDigests digests = DeltaDigests::kNone) {
    TListFile list(Write(text));
    return ReadDeltaList(list, digests);
  }
};

// Launchers built before patches read every block by name: the new blocks,
// after all others, change nothing they read.
TEST_F(DeltaListTest, ReadersWithoutPatchesSeeTheSameList) {
  TListFile with(Write(ListText(true), "with.lst"));
  TListFile without(Write(ListText(false), "without.lst"));
  TPatchList a(dir.SystemPath() + "with.lst");
  TPatchList b(dir.SystemPath() + "without.lst");
  EXPECT_EQ(a.Rev(), b.Rev());
  // Two missing values would compare equal, so presence is checked first.
  ASSERT_TRUE(a.SelfLine().has_value());
  EXPECT_EQ(a.SelfLine(), b.SelfLine());
  for (const char* block : {"files_critical", "files_normal"}) {
    EXPECT_EQ(a.FilesLines(block), b.FilesLines(block)) << block;
  }
  EXPECT_EQ(a.ListedPaths(), b.ListedPaths());
  EXPECT_EQ(ReadListSha256(with), ReadListSha256(without));
  EXPECT_EQ(ReadListSerial(with), ReadListSerial(without));
  for (const char* block : {"settings", "self", "files_critical", "files_normal", "files_sha256"}) {
    EXPECT_EQ(with.ReadSection(block), without.ReadSection(block)) << block;
  }
  // Requiring digests is no error for a list without patches, as there is nothing that needs one.
  EXPECT_THAT(ReadDeltaList(without, DeltaDigests::kRequired).ByPath, IsEmpty());
}

TEST_F(DeltaListTest, PatchesComeByPathInListOrderWithTheirDigests) {
  const DeltaList deltas = Read(ListText(true), DeltaDigests::kRequired);
  // Both patches belong to the same path, so the map has one entry with two elements.
  ASSERT_EQ(deltas.ByPath.size(), 1u);
  EXPECT_THAT(deltas.ByPath.at("data\\a.dat"),
              ElementsAre(Field(&DeltaPatch::OldMd5, kOld1), Field(&DeltaPatch::OldMd5, kOld2)));
  const DeltaPatch* patch = deltas.Find("data\\a.dat", std::string(32, '2'), kNew);
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->Size, 310u);
  EXPECT_EQ(patch->Sha256, kSha);
  EXPECT_EQ(deltas.Find("data\\A.DAT", kOld2, kNew), nullptr) << "paths are exact";
  EXPECT_EQ(deltas.Find("data\\a.dat", kOld2, kOld1), nullptr) << "to another version";
  EXPECT_EQ(deltas.Find("data\\a.dat", kNew, kNew), nullptr) << "from an unknown version";
  // The lookup ignores the case of a digest, whereas an uppercase digest written in the list
  // itself is refused as damage.
  EXPECT_NE(deltas.Find("data\\a.dat", kOld1, "0123456789ABCDEF0123456789ABCDEF"), nullptr)
      << "digests in any case";
  EXPECT_THAT(Read(ListText(true)).ByPath.at("data\\a.dat"),
              ElementsAre(Field(&DeltaPatch::Sha256, ""), Field(&DeltaPatch::Sha256, "")))
      << "an unsigned list's patches are checked by their result alone";
}

TEST_F(DeltaListTest, FieldsComeFromTheRightAndTheFirstLineOfAVersionCounts) {
  // Read from the right, the first line drops its trailing bars and gives size 7, the new MD5, the
  // old MD5 and then the path; the leading "|x|" is ignored. The second line names the same path
  // and versions with size 8 and must not replace or join the first.
  const auto deltas = Read("[files_delta]\n|x|a b\\c.d|" + kOld1 + "|" + kNew + "|7||\n" +
                           "a b\\c.d|" + kOld1 + "|" + kNew + "|8\n[/files_delta]\n");
  EXPECT_THAT(deltas.ByPath.at("a b\\c.d"), ElementsAre(Field(&DeltaPatch::Size, 7u)));
}

TEST_F(DeltaListTest, MalformedLinesAreADamagedList) {
  const std::string tail = "|" + kOld1 + "|" + kNew + "|9";
  // Each line has one defect. The long number has 20 digits and exceeds the largest unsigned
  // 64-bit value, so it must be refused rather than wrap round. The short digest has 31
  // characters, and the one with "g" has 33.
  const std::string lines[] = {
      kOld1 + "|" + kNew + "|9",              // no path
      "a.dat|" + kOld1 + "|" + kNew,          // no size
      "a.dat|" + kOld1 + "|" + kNew + "|0",   // empty patch
      "a.dat|" + kOld1 + "|" + kNew + "|-4",  //
      "a.dat|" + kOld1 + "|" + kNew + "|4x",  //
      "a.dat|" + kOld1 + "|" + kNew + "|99999999999999999999",
      "a.dat|" + kOld1 + "|" + std::string(32, 'A') + "|9",  // uppercase digest
      "a.dat|" + kOld1.substr(1) + "|" + kNew + "|9",        // short digest
      "a.dat|" + kOld1 + "|" + kNew + "g|9",                 //
      "..\\a.dat" + tail,                                    // leaves the game
      "\\a.dat" + tail,
      "c:a.dat" + tail,
      "data\\.\\a.dat" + tail,
  };
  // Every line gets a list of its own, so no other bad line can account for the error.
  for (const auto& line : lines) {
    EXPECT_THROW(Read("[files_delta]\n" + line + "\n[/files_delta]\n"), EDamagedList) << line;
  }
  const std::string shaLines[] = {
      "a.dat|" + kOld1,
      "a.dat|" + kOld1 + "|" + std::string(63, 'e'),
      "a.dat|" + kOld1 + "|" + std::string(64, 'E'),
      "a.dat|x|" + kSha,
  };
  // This block is valid by itself, so the error must come from reading the digests.
  const std::string deltas = "[files_delta]\na.dat" + tail + "\n[/files_delta]\n";
  for (const auto& line : shaLines) {
    std::string text = deltas;
    text.append("[files_delta_sha256]\n").append(line).append("\n[/files_delta_sha256]\n");
    EXPECT_THROW(Read(text, DeltaDigests::kRequired), EDamagedList) << line;
  }
}

// A patch of a verified list is checked before it is decoded: one that the
// list gives no SHA-256 for cannot be.
TEST_F(DeltaListTest, SignedListsNeedEveryPatchsSha256) {
  const std::string deltas = "[files_delta]\na.dat|" + kOld1 + "|" + kNew + "|9\nb.dat|" + kOld1 +
                             "|" + kNew + "|9\n[/files_delta]\n";
  // The digest for b.dat belongs to kOld2, but its patch starts from kOld1. A matching path is not
  // enough, and the complete entry for a.dat doesn't make up for it.
  const std::string one = "[files_delta_sha256]\na.dat|" + kOld1 + "|" + kSha + "\nb.dat|" + kOld2 +
                          "|" + kSha + "\n[/files_delta_sha256]\n";
  EXPECT_THROW(Read(deltas + one, DeltaDigests::kRequired), EDamagedList);
  EXPECT_THROW(Read(deltas, DeltaDigests::kRequired), EDamagedList);
  EXPECT_NO_THROW(Read(deltas + one, DeltaDigests::kNone));
}

TEST_F(DeltaListTest, PatchLivesBesideTheCopyNamedByBothVersions) {
  EXPECT_EQ(DeltaPatchPath("data\\maps\\a b.dat", kOld1, kNew),
            "data\\maps\\a b.dat." + kOld1 + "-" + kNew + ".delta");
  // For the request, backslashes become slashes and the space becomes %20, while the rest of the
  // name stays as it is.
  EXPECT_EQ(EncodeUrlPath(DeltaPatchPath("data\\maps\\a b.dat", kOld1, kNew)),
            "data/maps/a%20b.dat." + kOld1 + "-" + kNew + ".delta");
}

}  // namespace
}  // namespace tarn
