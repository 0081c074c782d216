/*
 * Feeds the patch decoder difference segments written by hand, each made of three streams: control
 * steps, differences to add to old bytes, and extra bytes to take as they are.
 * HandMadeSegment::Patch compresses the streams and wraps them in a complete patch, which the
 * fixture applies to a short old file. One test follows valid steps to their result; the other
 * breaks one rule at a time and expects the matching reason.
 */
#include <gtest/gtest.h>
#include <lzma.h>

#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/delta/PatchFixture.h"
#include "update/delta/DifferenceControl.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/make/XzCompress.h"

namespace tarn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Goes by the length of the view, so the zero bytes that fill many difference streams are kept.
Bytes BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The same stream with a dictionary far beyond what a patch may take.
Bytes CompressWithLargeDictionary(const Bytes& data) {
  // The bound is the worst case for this input, so the encoder cannot run out of room; the buffer
  // is cut to the written size afterwards.
  Bytes out(lzma_stream_buffer_bound(data.size()));
  std::size_t written = 0;
  // Preset 9 declares a 64 MiB dictionary however short the data is, and a decoder has to reckon
  // with that size. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(lzma_easy_buffer_encode(9, LZMA_CHECK_CRC32, nullptr, data.data(), data.size(),
                                    out.data(), &written, out.size()),
            LZMA_OK);
  out.resize(written);
  return out;
}

// A patch of one difference segment over the whole old file, its three
// streams written by hand.
struct HandMadeSegment {
  std::vector<DifferenceStep> steps;
  std::string differences;
  std::string extras;
  std::uint64_t newLength = 0;
  Bytes controlTail;  // bytes after the steps
  bool largeDictionary = false;

  std::string Patch(std::uint64_t oldSize) const {
    Bytes control;
    for (const auto& step : steps) PutStep(control, step);
    control.insert(control.end(), controlTail.begin(), controlTail.end());
    const auto compress = [this](const Bytes& data) {
      return largeDictionary ? CompressWithLargeDictionary(data) : CompressXz(data);
    };
    const Bytes streams[] = {compress(control), compress(BytesOf(differences)),
                             compress(BytesOf(extras))};
    // The sizes are those of the compressed streams and must be in the order in which the streams
    // follow: control, differences, extras.
    std::string body =
        FormatDifferenceHead({streams[0].size(), streams[1].size(), streams[2].size()});
    for (const auto& stream : streams) body.append(stream.begin(), stream.end());
    const PatchHeader header{
        oldSize, newLength, {{SegmentMethod::kDifference, 0, oldSize, newLength, body.size()}}};
    return FormatPatchHeader(header) + body;
  }
};

HandMadeSegment Segment(std::vector<DifferenceStep> steps, std::string differences,
                        std::string extras, std::uint64_t newLength, Bytes controlTail = {},
                        bool largeDictionary = false) {
  HandMadeSegment segment;
  segment.steps = std::move(steps);
  segment.differences = std::move(differences);
  segment.extras = std::move(extras);
  segment.newLength = newLength;
  segment.controlTail = std::move(controlTail);
  segment.largeDictionary = largeDictionary;
  return segment;
}

struct DifferenceSegmentTest : ::testing::Test {
  test::TempDir dir;

  // Takes the old size from the content itself, so the header always fits and only the segment is
  // put to the test.
  std::string Apply(const std::string& old, const HandMadeSegment& segment,
                    const std::string& expected) {
    return test::ApplyOrRefusal(dir.Path(), old, segment.Patch(old.size()), expected);
  }
};

TEST_F(DifferenceSegmentTest, StepsAddToTheOldFileTakeNewBytesAndMove) {
  // "abcdefgh" -> "bcdXYhab": add 3 from 1 (no difference), take "XY",
  // move to 7, add 1, move back to 0, add 2.
  std::string differences(6, '\0');
  // Six differences serve the 3 + 1 + 2 added bytes; the five left at zero copy the old byte
  // unchanged.
  differences[0] = 1;  // 'b' + 1 = 'c'
  // The third number of a step moves the old place after its adding: 0 to 1, on to 4 and 7, then
  // from 8 back to 0. The new length is the 6 added bytes plus the 2 of "XY".
  EXPECT_EQ(Apply("abcdefgh",
                  Segment({{0, 0, 1}, {3, 2, 3}, {1, 0, -8}, {2, 0, 0}}, differences, "XY", 8),
                  "ccdXYhab"),
            "ccdXYhab");
}

// Whatever a hostile or broken control stream asks, the decoder stays inside
// both files and ends.
TEST_F(DifferenceSegmentTest, StepsOutsideTheSegmentOrTheOldFileAreRefused) {
  const std::string old = "abcdefgh";
  const std::string two(2, '\0');
  const std::string three(3, '\0');
  // Moves are judged by where they land: after adding 2, a move of -3 gives -1 and one of 7 gives
  // 9, both outside the eight old bytes. Adding 9 bytes breaks the old file's end alone, as the
  // segment is 9 long. A step that only moves is accepted as the first one, as in the test above,
  // but not later. The oversized dictionary comes with otherwise valid steps, so the memory limit
  // is what refuses it.
  const struct {
    const char* what;
    HandMadeSegment segment;
    const char* reason;
  } cases[] = {
      {"adds past the old file", Segment({{9, 0, 0}}, std::string(9, '\0'), "", 9), "reaches past"},
      {"makes past the segment", Segment({{4, 0, 0}}, std::string(4, '\0'), "", 3), "reaches past"},
      {"takes past the segment", Segment({{0, 4, 0}}, "", "WXYZ", 3), "reaches past"},
      {"moves before the old file", Segment({{2, 0, -3}, {1, 0, 0}}, three, "", 3),
       "moves outside"},
      {"moves past the old file", Segment({{2, 0, 7}, {1, 0, 0}}, three, "", 3), "moves outside"},
      {"a bare step after the first", Segment({{1, 0, 0}, {0, 0, 1}, {1, 0, 0}}, two, "", 2),
       "makes nothing"},
      {"steps end early", Segment({{2, 0, 0}}, two, "", 4), "ends before"},
      {"more steps than the segment", Segment({{2, 0, 0}, {1, 0, 0}}, three, "", 2), "longer than"},
      {"a step cut short", Segment({{2, 0, 0}}, two, "", 2, {0x80}), "longer than"},
      {"more differences than steps", Segment({{2, 0, 0}}, three, "", 2), "longer than"},
      {"fewer extras than steps", Segment({{0, 3, 0}}, "", "XY", 3), "ends early"},
      {"a dictionary too large", Segment({{2, 0, 0}}, two, "", 2, {}, true), "memory"},
  };
  for (const auto& c : cases) {
    const std::string result = Apply(old, c.segment, "whatever");
    EXPECT_NE(result.find("refused: "), std::string::npos) << c.what << ": " << result;
    // Asks for the reason as well, so that a case refused by some other check, such as the digest,
    // does not count.
    EXPECT_NE(result.find(c.reason), std::string::npos) << c.what << ": " << result;
  }
}

}  // namespace
}  // namespace tarn
