#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

// How a new file is made from an old one by a difference segment, as three
// streams: the control stream, a run of triples (bytes made by adding to the
// old file, bytes taken as they are, then a move in the old file), the bytes
// added to the old file, and the bytes taken as they are.
struct DifferenceStreams {
  std::vector<std::uint8_t> Control;
  std::vector<std::uint8_t> Differences;
  std::vector<std::uint8_t> Extras;
};

// Finds long, approximately equal stretches of old in updated (a suffix array
// over old, extended over nearby bytes that mostly agree) and writes updated
// as the streams above. Where a rebuilt program moves its addresses all over
// the file, the stretches still line up and the differences are a few small,
// repeating numbers, which compress far better than new matches would.
DifferenceStreams FindDifferences(std::span<const std::uint8_t> old,
                                  std::span<const std::uint8_t> updated);

// False where this build has no suffix sorter (the Windows build): its
// patches are made of reference segments alone.
bool CanFindDifferences();

}  // namespace tarn
