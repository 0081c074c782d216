/*
 * Feeds the patch decoder copies segments whose steps and new bytes are written by hand, so that
 * it meets sequences a patch maker need not produce. A table entry becomes a complete patch in
 * HandMadeCopies::Patch, and the fixture applies it to an eight-byte old file. Valid steps are
 * compared with MadeByHand, a plain second reading of the same steps; broken ones must be refused
 * for the reason the table names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/BZip2Data.h"
#include "tests/common/TempDir.h"
#include "tests/delta/PatchFixture.h"
#include "update/delta/CopyControl.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/make/XzCompress.h"

namespace tarn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A patch of one copies segment over the whole old file, its two streams
// written by hand.
struct HandMadeCopies {
  std::vector<CopyStep> steps;
  std::string literals;
  std::uint64_t newLength = 0;
  Bytes controlTail;  // bytes after the steps

  // Builds from the inside out: the head needs the compressed sizes of both streams, and the
  // header needs the size of the finished body. Control goes before literals in the head and in
  // the body alike.
  std::string Patch(std::uint64_t oldSize) const {
    Bytes control;
    for (const auto& step : steps) PutCopyStep(control, step);
    control.insert(control.end(), controlTail.begin(), controlTail.end());
    const Bytes streams[] = {CompressXz(control),
                             CompressXz(Bytes(literals.begin(), literals.end()))};
    std::string body = FormatCopiesHead({streams[0].size(), streams[1].size()});
    for (const auto& stream : streams) body.append(stream.begin(), stream.end());
    const PatchHeader header{
        oldSize, newLength, {{SegmentMethod::kCopies, 0, oldSize, newLength, body.size()}}};
    return FormatPatchHeader(header) + body;
  }
};

HandMadeCopies Copies(std::vector<CopyStep> steps, std::string literals, std::uint64_t newLength,
                      Bytes controlTail = {}) {
  return {std::move(steps), std::move(literals), newLength, std::move(controlTail)};
}

struct CopiesSegmentTest : ::testing::Test {
  test::TempDir dir;

  // The patch names the size of this very old file, so a refusal comes from the steps or streams
  // and not from a size that does not fit.
  std::string Apply(const std::string& old, const HandMadeCopies& segment,
                    const std::string& expected) {
    return test::ApplyOrRefusal(dir.Path(), old, segment.Patch(old.size()), expected);
  }
};

// Each copy byte by byte, as the steps mean it: places count through the old
// file and on into what is made.
std::string MadeByHand(const std::string& old, const HandMadeCopies& segment) {
  std::string made;
  std::size_t literal = 0;
  std::int64_t place = 0;
  for (const CopyStep& step : segment.steps) {
    made += segment.literals.substr(literal, step.Literals);
    literal += step.Literals;
    // Move counts from where the last copy ended, not from where it began. For {2, 3, 3}, {0, -6,
    // 2} over "abcdefgh" with "XY", the place goes to 3, copies "def" up to 6, moves back to 0 and
    // copies "ab": "XYdefab".
    place += step.Move;
    for (std::uint64_t i = 0; i < step.Copied; ++i, ++place) {
      const auto at = static_cast<std::size_t>(place);
      // Bytes are appended one at a time, so a copy may read what it has just made: {0, 6, 4}
      // takes "gh", then reaches place 8, the first byte made, and gives "ghgh". Nothing is
      // checked here, so the steps must be valid.
      made += at < old.size() ? old[at] : made[at - old.size()];
    }
  }
  return made;
}

TEST_F(CopiesSegmentTest, StepsTakeNewBytesAndCopyFromTheOldFileAndWhatTheyMade) {
  const std::string old = "abcdefgh";
  const std::string long1 = test::RandomBytes(1'500'000, 1);
  const struct {
    const char* what;
    HandMadeCopies segment;
  } cases[] = {
      {"from the old file, back and forth", Copies({{2, 3, 3}, {0, -6, 2}}, "XY", 7)},
      {"a run of one byte", Copies({{1, 8, 5}}, "z", 6)},
      {"from the old file on into what was made", Copies({{0, 6, 4}}, "", 4)},
      {"a long run of a short stretch", Copies({{3, 8, 3'000'000}}, "abc", 3'000'003)},
      // Read from further back than a report's worth of output.
      {"a long run of a long stretch", Copies({{long1.size(), 8, 2'000'000}}, long1, 3'500'000)},
      {"new bytes after the last copy", Copies({{0, 1, 2}, {3, 0, 0}}, "XYZ", 5)},
  };
  for (const auto& c : cases) {
    const std::string expected = MadeByHand(old, c.segment);
    // Checks the table itself: the length written by hand must agree with what its steps make.
    ASSERT_EQ(expected.size(), c.segment.newLength) << c.what;
    // Compared as a bool, so that a mismatch does not print millions of bytes.
    EXPECT_TRUE(Apply(old, c.segment, expected) == expected) << c.what;
  }
}

// Whatever a hostile or broken control stream asks, the decoder stays inside
// what there is to copy from and ends.
TEST_F(CopiesSegmentTest, StepsOutsideTheSegmentOrWhatThereIsAreRefused) {
  const std::string old = "abcdefgh";
  // Places run from 0 to the old size plus what is made so far. With eight old bytes and nothing
  // made, place 8 can be moved to but holds nothing to copy, while place 10 after one new byte
  // lies beyond the end at 9. Surplus steps, stray control bytes and unused new bytes are all
  // refused as "longer than" once the segment is full.
  const struct {
    const char* what;
    HandMadeCopies segment;
    const char* reason;
  } cases[] = {
      {"copies past the segment", Copies({{0, 0, 9}}, "", 8), "reaches past"},
      {"takes past the segment", Copies({{4, 0, 0}}, "WXYZ", 3), "reaches past"},
      {"copies from where nothing is made yet", Copies({{0, 8, 1}}, "", 1), "starts after"},
      {"moves before the old file", Copies({{0, -1, 1}}, "", 1), "moves outside"},
      {"moves past what is made", Copies({{1, 10, 1}}, "X", 2), "moves outside"},
      {"a step that makes nothing", Copies({{0, 0, 0}, {0, 0, 1}}, "", 1), "makes nothing"},
      {"steps end early", Copies({{0, 0, 2}}, "", 4), "ends before"},
      {"more steps than the segment", Copies({{0, 0, 2}, {0, 0, 1}}, "", 2), "longer than"},
      {"a step cut short", Copies({{0, 0, 2}}, "", 2, {0x80}), "longer than"},
      {"more new bytes than steps", Copies({{0, 0, 2}}, "XY", 2), "longer than"},
      {"fewer new bytes than steps", Copies({{3, 0, 0}}, "XY", 3), "ends early"},
  };
  for (const auto& c : cases) {
    const std::string result = Apply(old, c.segment, "whatever");
    EXPECT_NE(result.find("refused: "), std::string::npos) << c.what << ": " << result;
    // The exact reason matters: a mere digest mismatch against the placeholder content must not
    // pass for a refusal by the decoder.
    EXPECT_NE(result.find(c.reason), std::string::npos) << c.what << ": " << result;
  }
}

}  // namespace
}  // namespace tarn
