/*
 * Chooses the file to name by comparing each entry's bytes with those of the previous call, so the
 * answer depends on how often it is called.
 */
#include "update/run/ArrivingFile.h"

#include <algorithm>

namespace tarn {

std::size_t TArrivingFile::Pick(std::size_t turn,
                                const std::vector<TFetchAhead::Arrival>& arriving) {
  std::vector<std::size_t> moved;
  std::map<std::size_t, std::uint64_t> now;
  for (const auto& entry : arriving) {
    now[entry.Index] = entry.Position;
    const auto before = seen_.find(entry.Index);
    // An entry not seen last time counts from 0, so it has moved as soon as it has a byte.
    const std::uint64_t had = before == seen_.end() ? 0 : before->second;
    if (entry.Position > had) moved.push_back(entry.Index);
  }
  // Replacing the whole map forgets entries no longer arriving and takes a position that fell back
  // as the new baseline.
  seen_ = std::move(now);
  const auto hasMoved = [&moved](std::size_t index) {
    return std::find(moved.begin(), moved.end(), index) != moved.end();
  };
  if (hasMoved(turn)) {
    named_ = turn;
  } else if (!(named_ && hasMoved(*named_))) {
    named_ = moved.empty() ? turn : moved.front();
  }
  return *named_;
}

}  // namespace tarn
