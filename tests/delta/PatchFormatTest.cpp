/*
 * Checks that patch headers and segment heads survive being written and read, and that damaged
 * ones are refused with EDamagedPatch. The header tests start from one valid two-segment header,
 * overwrite a field at its byte offset and read the result back from a file. The head test instead
 * sets stream lengths against a segment length chosen by the caller.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/os/FileStream.h"
#include "tests/common/TempDir.h"
#include "update/delta/PatchFormat.h"

namespace tarn {
namespace {

constexpr std::uint64_t kOldSize = 1000;

// Two segments making 600 new bytes from 400 + 200 frame bytes.
PatchHeader ValidHeader() {
  // The second old stretch, 500 + 500, ends exactly at kOldSize, and 350 + 250 gives the 600 new
  // bytes, so one more on either side is out of bounds.
  return {kOldSize,
          600,
          {{SegmentMethod::kReference, 0, 700, 350, 400},
           {SegmentMethod::kReference, 500, 500, 250, 200}}};
}

struct PatchFormatTest : ::testing::Test {
  test::TempDir dir;

  PatchHeader Read(const std::string& header, std::uint64_t frames, std::uint64_t oldSize) {
    // The frames are plain filler: reading the header must judge them by their count alone.
    test::WriteFile(dir / "patch", header + std::string(frames, 'f'));
    TFileStream stream((dir / "patch").string(), TFileMode::fmOpenRead);
    return ReadPatchHeader(stream, static_cast<std::uint64_t>(stream.Size()), oldSize);
  }
};

void Put(std::string& text, std::size_t at, std::uint64_t value, std::size_t bytes) {
  // Lowest byte first: 601 in 8 bytes becomes 0x59, 0x02 and six zeros. bytes may be 8 at most.
  for (std::size_t i = 0; i < bytes; ++i) text[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(PatchFormatTest, HeaderReadsBackAsWritten) {
  const PatchHeader header = ValidHeader();
  const PatchHeader read = Read(FormatPatchHeader(header), 600, kOldSize);
  EXPECT_EQ(read.OldSize, header.OldSize);
  EXPECT_EQ(read.NewSize, header.NewSize);
  EXPECT_EQ(read.Segments, header.Segments);
  EXPECT_EQ(FormatPatchHeader(header).size(), PatchHeaderSize(2));
  // An empty new file is valid, with no segments and no frames.
  const PatchHeader empty = Read(FormatPatchHeader({kOldSize, 0, {}}), 0, kOldSize);
  EXPECT_TRUE(empty.Segments.empty());
}

// Every field comes from outside: each one out of bounds is refused before
// anything is decoded or allocated.
TEST_F(PatchFormatTest, EveryFieldIsCheckedAgainstThePatchAndTheOldFile) {
  constexpr std::size_t kSeg0 = 32;  // method, old offset, old length, new length, compressed
  // An entry takes 36 bytes, a 4-byte method and four 8-byte numbers, so the second starts at 32 +
  // 36.
  constexpr std::size_t kSeg1 = 68;
  const struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    std::size_t bytes;
    std::int64_t extraFrames = 0;
    std::uint64_t oldSize = kOldSize;
  } cases[] = {
      {"magic", 3, 'x', 1},
      {"version", 8, 2, 4},
      {"segment count past the patch", 12, 1'000'000, 4},
      {"fewer segments than the new size needs", 12, 1, 4, 36},
      {"old size of another file", 16, kOldSize + 1, 8},
      {"new size above the segments", 24, 601, 8},
      {"new size below the segments", 24, 599, 8},
      {"unknown method", kSeg0, 3, 4},
      {"old offset past the old file", kSeg0 + 4, kOldSize + 1, 8},
      {"old stretch past the old file", kSeg1 + 4, 501, 8},
      {"old offset that wraps around", kSeg1 + 4, ~std::uint64_t{0}, 8},
      {"old length that wraps around", kSeg1 + 12, ~std::uint64_t{0} - 400, 8},
      {"empty new stretch", kSeg1 + 20, 0, 8},
      {"new stretch of unbounded size", kSeg0 + 20, ~std::uint64_t{0}, 8},
      {"empty frame", kSeg0 + 28, 0, 8},
      {"frame past the patch", kSeg1 + 28, 201, 8},
      {"frame of unbounded size", kSeg1 + 28, ~std::uint64_t{0}, 8},
      {"bytes after the last frame", 0, 'T', 1, 1},
      {"patch cut short", 0, 'T', 1, -1},
      // The reference and its output over 2 GiB together.
      {"span past the window", kSeg0 + 12, (std::uint64_t{1} << 31) - 349, 8, 0,
       std::uint64_t{1} << 32},
  };
  // The wrapping cases defeat a plain sum: offset 2^64 - 1 plus length 500 gives 499, which looks
  // inside the old file. The window case reaches 2^31 - 349 + 350, one byte over 2 GiB, with an
  // old size large enough to hold the stretch.
  for (const Case& c : cases) {
    std::string header = FormatPatchHeader(ValidHeader());
    // Goes before the case's own value, or the case that alters the old size would be undone.
    Put(header, 16, c.oldSize, 8);
    Put(header, c.at, c.value, c.bytes);
    const auto frames = static_cast<std::uint64_t>(600 + c.extraFrames);
    EXPECT_THROW(Read(header, frames, c.oldSize), EDamagedPatch) << c.what;
  }
  for (std::size_t cut = 0; cut < PatchHeaderSize(2); cut += 7) {
    EXPECT_THROW(Read(FormatPatchHeader(ValidHeader()).substr(0, cut), 0, kOldSize), EDamagedPatch)
        << "header cut to " << cut << " bytes";
  }
}

// The head of a difference or copies segment splits the segment among its streams;
// lengths that do not add up to the segment are refused, whatever their size.
TEST_F(PatchFormatTest, DifferenceHeadReadsBackAndMustFillItsSegment) {
  const auto read = [this](const DifferenceHead& head, std::uint64_t segmentLength) {
    // The file holds the head alone, so the streams are checked by arithmetic against
    // segmentLength.
    test::WriteFile(dir / "head", FormatDifferenceHead(head));
    TFileStream stream((dir / "head").string(), TFileMode::fmOpenRead);
    return ReadDifferenceHead(stream, segmentLength, "segment 1");
  };
  const DifferenceHead head{10, 20, 30};
  EXPECT_EQ(FormatDifferenceHead(head).size(), kDifferenceHeadSize);
  EXPECT_EQ(read(head, kDifferenceHeadSize + 60), head);
  // This is 2^64 - 6, and adding 20 and 30 wraps to 44. A wrapped sum would look shorter than the
  // 60 available and give the wrong reason.
  const std::uint64_t huge = ~std::uint64_t{0} - 5;
  const struct {
    const char* what;
    DifferenceHead head;
    const char* reason;
  } cases[] = {
      {"streams past the segment", {10, 20, 31}, "longer than"},
      {"lengths that wrap around", {huge, 20, 30}, "longer than"},
      {"bytes after the streams", {10, 20, 29}, "bytes after"},
  };
  // A copies segment's head is read the same way, with two streams.
  test::WriteFile(dir / "copies", FormatCopiesHead({10, 20}));
  TFileStream copies((dir / "copies").string(), TFileMode::fmOpenRead);
  EXPECT_EQ(ReadCopiesHead(copies, kCopiesHeadSize + 30, "segment 1"), (CopiesHead{10, 20}));
  for (const auto& c : cases) {
    try {
      read(c.head, kDifferenceHeadSize + 60);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const EDamagedPatch& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.what << ": " << error.what();
      // The label given to the reader must reach the message, so that a refusal tells which
      // segment is damaged.
      EXPECT_NE(std::string(error.what()).find("segment 1"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarn
