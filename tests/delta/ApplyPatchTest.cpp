/*
 * Makes patches on the spot, applies them to a game file in a temporary folder and checks both
 * outcomes: the new content in place byte for byte, or a refusal that leaves the old file as it
 * was. In the fixture, Prepare writes the old file and its patch, Apply decodes the patch into a
 * replacement, and Commit on that replacement changes the file. Applying consumes the patch
 * whether it succeeds or not, so a further round needs a fresh one. Other checks look at the patch
 * itself: how it is cut into segments, which method a segment uses and how small the result is.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/DiskSpace.h"
#include "platform/os/FileStream.h"
#include "support/Sha256File.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/SmallDisk.h"
#include "tests/common/TempDir.h"
#include "tests/delta/PatchFixture.h"
#include "update/delta/ApplyPatch.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/make/DifferenceSearch.h"
#include "update/delta/make/PatchMaker.h"
#include "update/install/ContentCheck.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Edited;
using test::Md5Hex;
using test::ReadFile;
using test::WriteFile;

using Kind = PatchOptions::Kind;

// Each kind of segment on its own; where the build cannot find differences,
// those are reference segments.
constexpr Kind kEveryKind[] = {Kind::kReference, Kind::kDifference, Kind::kCopies};

const char* KindName(Kind kind) {
  if (kind == Kind::kDifference) return "difference segments";
  return kind == Kind::kCopies ? "copies segments" : "reference segments";
}

// Parses the header alone. The stream is local to the call, so the patch is free to be consumed
// once this returns.
PatchHeader HeaderOf(const fs::path& patch, std::uint64_t oldSize) {
  TFileStream stream(patch.string(), TFileMode::fmOpenRead);
  return ReadPatchHeader(stream, fs::file_size(patch), oldSize);
}

// Flips the lowest bit of one byte, so that the content differs while its size stays the same: 'b'
// (0x62) becomes 'c' (0x63). The position must lie inside the text.
std::string Changed(std::string text, std::size_t at) {
  text[at] = static_cast<char>(text[at] ^ 1);
  return text;
}

// The patch lies outside the game folder, so a listing of that folder shows just the target and
// whatever an attempt left beside it.
struct ApplyPatchTest : ::testing::Test {
  test::TempDir dir;
  fs::path game = dir / "game";
  fs::path target = game / "data/a.dat";
  fs::path patch = dir / "download/a.dat.delta";

  void SetUp() override { fs::create_directories(patch.parent_path()); }

  void Prepare(const std::string& old, const std::string& updated,
               const PatchOptions& options = {}) {
    WriteFile(target, old);
    test::WritePatch(patch, old, updated, options);
  }

  // The target is given twice, as the file to read and the file to replace: an update in place. It
  // changes only when the caller calls Commit on what comes back; damage and failed checks come
  // out as exceptions.
  std::unique_ptr<TReplacementFile> Apply(const ContentCheck& expected,
                                          const PatchCheck& check = {}) {
    return ApplyPatchChecked(patch.string(), target.string(), target.string(), check, expected,
                             nullptr);
  }

  // The game folder holds the old file alone, and the patch is gone.
  void ExpectEveryDamageRefused(const std::string& old, const std::string& updated,
                                const std::string& good);

  // For use after a refusal. It demands that the patch is gone, so the caller has to supply one
  // again before the next attempt.
  void ExpectUntouched(const std::string& old, const std::string& what) {
    EXPECT_EQ(ReadFile(target), old) << what;
    EXPECT_EQ(test::ListTree(game), "data/a.dat\n") << what << ": no temporary remains";
    EXPECT_FALSE(fs::exists(patch)) << what << ": the patch is consumed";
  }
};

TEST_F(ApplyPatchTest, RoundTripsMakeExactlyTheNewFile) {
  const std::string text = test::CompressibleBytes(300'000, 3);
  const std::string noise = test::RandomBytes(200'000, 4);
  // An old file that begins like a compressor dictionary is still only
  // content to refer to.
  const std::string dictionaryLike = std::string("\x37\xa4\x30\xec", 4) + noise;
  const struct {
    const char* what;
    std::string old;
    std::string updated;
  } cases[] = {
      {"small", "hello, old world", "hello, new world"},
      {"edits in text", text, Edited(text)},
      {"edits in noise", noise, Edited(noise, 9)},
      {"no old file content", "", text},
      {"no new file content", text, ""},
      {"both empty", "", ""},
      {"the same", noise, noise},
      {"grown", text, text + noise},
      {"shrunk", text + noise, noise.substr(1000)},
      {"old file like a dictionary", dictionaryLike, Edited(dictionaryLike)},
  };
  for (const auto kind : kEveryKind) {
    for (const auto& c : cases) {
      SCOPED_TRACE(KindName(kind));
      Prepare(c.old, c.updated, {.Segments = kind});
      // The 0 sets no limit on the size of the result, or the non-empty results here would be
      // refused.
      auto replacement = Apply({Md5Hex(c.updated), {}, 0});
      EXPECT_EQ(ReadFile(target), c.old) << c.what << ": nothing changes before the commit";
      replacement->Commit();
      EXPECT_EQ(ReadFile(target), c.updated) << c.what;
      EXPECT_EQ(test::ListTree(game), "data/a.dat\n") << c.what;
      EXPECT_FALSE(fs::exists(patch)) << c.what;
    }
  }
}

// A rebuilt program: the same code, but a few bytes were added near its
// start, so that every address after them moved by as much.
TEST_F(ApplyPatchTest, RebuiltProgramsArePatchedAsDifferences) {
  // Without a search for differences kSmaller could not choose the method demanded below.
  if (!CanFindDifferences()) GTEST_SKIP() << "this build makes reference segments alone";
  const auto program = [](std::uint32_t shift) {
    std::string code = test::CompressibleBytes(400'000, 12);
    // Each step writes a four-byte little-endian address. At 64 it is 0x400000 + 192 = 0x4000c0,
    // stored as c0 00 40 00; with a shift of 0x40 it becomes 0x400100, stored as 00 01 40 00.
    for (std::size_t at = 64; at + 4 <= code.size(); at += 16) {
      const auto address = static_cast<std::uint32_t>(0x400000 + at * 3 + shift);
      for (std::size_t b = 0; b < 4; ++b) code[at + b] = static_cast<char>(address >> (8 * b));
    }
    return code;
  };
  const std::string old = program(0);
  const std::string updated = program(0x40).insert(1000, "new code");
  std::uint64_t sizes[2] = {};
  for (const auto kind : {Kind::kReference, Kind::kSmaller}) {
    Prepare(old, updated, {.Segments = kind});
    TFileStream stream(patch.string(), TFileMode::fmOpenRead);
    const PatchHeader header = ReadPatchHeader(stream, fs::file_size(patch), old.size());
    ASSERT_EQ(header.Segments.size(), 1u);
    // The comparison gives the index: 0 holds the size with reference segments, 1 the size with
    // kSmaller.
    sizes[kind == Kind::kSmaller] = fs::file_size(patch);
    if (kind == Kind::kSmaller) {
      EXPECT_EQ(header.Segments[0].Method, SegmentMethod::kDifference);
      // Closed here because Apply consumes the patch file.
      stream.Close();
      Apply({Md5Hex(updated), {}, 0})->Commit();
      EXPECT_EQ(ReadFile(target), updated);
    }
  }
  // Differences must take less than a third of the space. The changed addresses interrupt the
  // matching stretches every 16 bytes, whereas subtracted from the old ones they leave much the
  // same few values again and again.
  EXPECT_LT(sizes[1] * 3, sizes[0]) << "differences: " << sizes[1] << ", reference: " << sizes[0];
}

// Data that moved whole, with new text and records between: the copies'
// new bytes compress far better on their own than a frame's literals do.
TEST_F(ApplyPatchTest, NewTextBetweenOldStretchesIsPatchedAsCopies) {
  const std::string old = test::RandomBytes(600'000, 13);
  std::string updated = old;
  // Works from the back, so that an insertion does not shift the places still to come: 500,000
  // down to 100,000 all remain offsets in the old file. Five texts of 20,000 bytes turn 600,000
  // bytes into 700,000.
  for (std::size_t at = 500'000; at > 0; at -= 100'000) {
    updated.insert(at, test::CompressibleBytes(20'000, static_cast<std::uint32_t>(at)));
  }
  std::uint64_t sizes[2] = {};
  for (const auto kind : {Kind::kReference, Kind::kSmaller}) {
    Prepare(old, updated, {.Segments = kind});
    sizes[kind == Kind::kSmaller] = fs::file_size(patch);
    if (kind == Kind::kSmaller) {
      EXPECT_EQ(HeaderOf(patch, old.size()).Segments.at(0).Method, SegmentMethod::kCopies);
      Apply({Md5Hex(updated), {}, 0})->Commit();
      EXPECT_EQ(ReadFile(target), updated);
    }
  }
  EXPECT_LT(sizes[1], sizes[0]) << "copies: " << sizes[1] << ", reference: " << sizes[0];
}

TEST_F(ApplyPatchTest, PatchesAreSmallWhereLittleChanged) {
  const std::string noise = test::RandomBytes(1'000'000, 5);
  Prepare(noise, Edited(noise, 5, 3));
  // Random bytes hardly compress, so a patch this small for 1,000,000 bytes is possible only if
  // nearly all of them are taken from the old file.
  EXPECT_LT(fs::file_size(patch), 2'000u);
}

// Files whose versions together pass the window are cut into segments, each
// with the old stretch at the same place as its reference; a small span
// stands in for 2 GiB.
TEST_F(ApplyPatchTest, FilesOverTheSegmentSpanArePatchedInSegments) {
  const std::string old = test::CompressibleBytes(200'000, 6) + test::RandomBytes(100'000, 6);
  const std::string updated = Edited(old, 6, 30);
  const PatchOptions small{0, 64 * 1024};
  Prepare(old, updated, small);
  {
    TFileStream stream(patch.string(), TFileMode::fmOpenRead);
    const PatchHeader header = ReadPatchHeader(stream, fs::file_size(patch), old.size());
    // Pieces of half the span, 32,768 bytes, cut some 300,000 new bytes into about ten; nine
    // leaves room for edits that shorten the file.
    EXPECT_GE(header.Segments.size(), 9u);
    for (const PatchSegment& s : header.Segments)
      EXPECT_LE(s.OldLength + s.NewLength, small.SegmentSpan);
  }
  Apply({Md5Hex(updated), {}, 0})->Commit();
  EXPECT_EQ(ReadFile(target), updated);
  // Most of the file is found in the old stretches: far below the size of
  // the changes plus a whole compressed copy.
  Prepare(old, updated, small);
  EXPECT_LT(fs::file_size(patch), test::BZip2Compress(updated).size() / 4);
}

// The counts fit one rule: files that together fit the span make one segment, otherwise the new
// file is cut into pieces of half the span. So sizes 0 and 250 with a span of 100 give 250 / 50 =
// 5, and 7 and 3 with a span of 2 give 3 / 1 = 3. An empty new file needs no segment.
TEST_F(ApplyPatchTest, SegmentsCoverTheNewFileFromStretchesOfTheOld) {
  const struct {
    std::uint64_t oldSize, newSize, span;
    std::size_t segments;
  } cases[] = {
      {0, 0, 100, 0},     {50, 50, 100, 1},    {51, 50, 100, 1},      {0, 250, 100, 5},
      {1000, 10, 100, 1}, {10, 1000, 100, 20}, {1000, 1000, 100, 20}, {7, 3, 2, 3},
  };
  for (const auto& c : cases) {
    const auto segments = PlanSegments(c.oldSize, c.newSize, c.span);
    EXPECT_EQ(segments.size(), c.segments) << c.oldSize << " " << c.newSize;
    // The old stretches are checked only against their bounds, but the new lengths must add up to
    // the new file exactly.
    std::uint64_t made = 0;
    for (const PatchSegment& s : segments) {
      EXPECT_LE(s.OldOffset + s.OldLength, c.oldSize);
      EXPECT_LE(s.OldLength + s.NewLength, c.span);
      EXPECT_GT(s.NewLength, 0u);
      made += s.NewLength;
    }
    EXPECT_EQ(made, c.newSize);
  }
}

// Whatever is wrong with a patch, the old file stays and nothing else is
// left; a change that happens to decode is caught by the digest.
TEST_F(ApplyPatchTest, DamagedPatchesKeepTheOldFile) {
  const std::string old = test::CompressibleBytes(150'000, 8) + test::RandomBytes(50'000, 8);
  const std::string updated = Edited(old, 8, 20);
  for (const auto kind : kEveryKind) {
    SCOPED_TRACE(KindName(kind));
    test::WritePatch(dir / "good", old, updated, {0, 128 * 1024, kind});
    ExpectEveryDamageRefused(old, updated, ReadFile(dir / "good"));
  }
}

void ApplyPatchTest::ExpectEveryDamageRefused(const std::string& old, const std::string& updated,
                                              const std::string& good) {
  std::vector<std::pair<std::string, std::string>> damaged;
  // The + 1 keeps the step above zero and the cuts at thirteen or fewer: 1,300 bytes give a step
  // of 101 and cuts at 0, 101 and so on to 1,212. The first cut leaves an empty patch.
  for (std::size_t cut = 0; cut < good.size(); cut += good.size() / 13 + 1) {
    damaged.emplace_back("cut to " + std::to_string(cut), good.substr(0, cut));
  }
  damaged.emplace_back("cut by one", good.substr(0, good.size() - 1));
  damaged.emplace_back("one byte more", good + "x");
  // At most 29 flips, spread from this offset to the end. XOR with a value other than zero always
  // changes the byte, so no variant equals the good patch by accident.
  for (std::size_t at = PatchHeaderSize(3); at < good.size(); at += good.size() / 29 + 1) {
    std::string flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
    damaged.emplace_back("byte " + std::to_string(at) + " changed", flipped);
  }
  for (const auto& [what, bytes] : damaged) {
    WriteFile(target, old);
    WriteFile(patch, bytes);
    EXPECT_THROW(Apply({Md5Hex(updated), {}, 0}), Exception) << what;
    ExpectUntouched(old, what);
  }
}

TEST_F(ApplyPatchTest, AnythingButTheListedPatchAndResultIsRefused) {
  // Random, so that every byte of the old file is found in one place only.
  const std::string old = test::RandomBytes(100'000, 9);
  const std::string updated = Edited(old, 9);
  const std::string sha256OfUpdated = [&] {
    WriteFile(dir / "u", updated);
    return Sha256ToHex(Sha256File((dir / "u").string()));
  }();
  test::WritePatch(dir / "p", old, updated);
  const std::string patchSha256 = Sha256ToHex(Sha256File((dir / "p").string()));
  const std::uint64_t patchSize = fs::file_size(dir / "p");
  const std::string other = Md5Hex("another version");
  // An empty digest or a size of 0 leaves that check out. The size in expected is an upper limit,
  // tried with one byte less than the result has; the size in check is that of the patch itself,
  // tried with one more.
  const struct {
    const char* what;
    ContentCheck expected;
    PatchCheck check;
    std::string oldOnDisk;
  } refused[] = {
      {"result of another MD5", {other, {}, 0}, {}, old},
      {"result of another SHA-256", {Md5Hex(updated), std::string(64, 'a'), 0}, {}, old},
      {"result larger than allowed", {Md5Hex(updated), {}, updated.size() - 1}, {}, old},
      {"patch of another SHA-256", {Md5Hex(updated), {}, 0}, {0, std::string(64, 'b')}, old},
      {"patch of another size", {Md5Hex(updated), {}, 0}, {patchSize + 1, {}}, old},
      {"old file with one byte changed", {Md5Hex(updated), {}, 0}, {}, Changed(old, 50'000)},
      {"old file of another size", {Md5Hex(updated), {}, 0}, {}, old + "x"},
  };
  for (const auto& c : refused) {
    WriteFile(target, c.oldOnDisk);
    fs::copy_file(dir / "p", patch, fs::copy_options::overwrite_existing);
    EXPECT_THROW(Apply(c.expected, c.check), Exception) << c.what;
    ExpectUntouched(c.oldOnDisk, c.what);
  }
  fs::remove(target);
  fs::copy_file(dir / "p", patch);
  EXPECT_THROW(Apply({Md5Hex(updated), {}, 0}), EFOpenError) << "no old file";
  // The same checks pass what is right.
  WriteFile(target, old);
  // Without the overwrite option copy_file throws if the file exists, so this also shows that the
  // attempt without an old file consumed its patch.
  fs::copy_file(dir / "p", patch);
  Apply({Md5Hex(updated), sha256OfUpdated, updated.size()}, {patchSize, patchSha256})->Commit();
  EXPECT_EQ(ReadFile(target), updated);
}

// The new file is allocated whole before anything is decoded: a disk that
// cannot take it, with the margin kept for the system, fails at once.
TEST_F(ApplyPatchTest, FullDiskKeepsTheOldFile) {
  test::SmallDisk disk(game, 8 * 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  const std::string old = test::CompressibleBytes(1'000'000, 10);
  WriteFile(target, old);
  const auto space = QueryDiskSpace(game.string());
  ASSERT_TRUE(space);
  const std::uint64_t available = space->Available;
  // A twentieth of the disk is to stay free: 419,430 bytes if Size is 8,388,608. The second case
  // would leave half of that, 209,715, and must fail although the file itself fits.
  const std::uint64_t margin = space->Size / 20;
  const struct {
    const char* what;
    std::uint64_t size;
  } cases[] = {
      {"larger than the disk", 12 * 1024 * 1024},
      {"fits, but not with the margin", available - margin / 2},
  };
  for (const auto& c : cases) {
    std::string updated = old;
    updated.resize(c.size, 'z');
    test::WritePatch(patch, old, updated, {.Segments = Kind::kReference});
    // Caught by hand, because the error must also say that the disk was full; the exception type
    // alone would not tell that from other failures.
    try {
      Apply({Md5Hex(updated), {}, 0});
      ADD_FAILURE() << c.what << ": applied";
    } catch (const EInOutError& error) {
      EXPECT_TRUE(error.DiskFull()) << c.what << ": " << error.what();
    }
    ExpectUntouched(old, c.what);
  }
}

}  // namespace
}  // namespace tarn
