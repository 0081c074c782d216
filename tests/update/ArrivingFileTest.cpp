/*
 * Feeds TArrivingFile successive snapshots of how much of each entry has arrived and checks which
 * entry Pick names while entry 0 has its turn: entry 0 if its count grew, else another that grew,
 * else entry 0 again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "update/run/ArrivingFile.h"

namespace tarn {
namespace {

using Arrivals = std::vector<TFetchAhead::Arrival>;

// Successive captions while entry 0 has its turn: which file each names.
struct PickCase {
  const char* name;
  std::vector<Arrivals> ticks;  // the entries being fetched at each caption
  std::vector<std::size_t> named;
};

// Pairs are entry and count. In the third case entry 1 keeps its place by growing from 5 to 9;
// once it is gone, entry 2, grown from 9 to 12, is named.
const PickCase kCases[] = {
    {"the file in turn while it arrives", {{{0, 10}, {1, 10}}, {{0, 20}, {1, 30}}}, {0, 0}},
    {"an arriving one while the file in turn stalls",
     {{{0, 10}, {1, 10}, {2, 10}}, {{0, 10}, {1, 20}, {2, 20}}},
     {0, 1}},
    {"the same arriving one while it keeps arriving",
     {{{0, 5}}, {{0, 5}, {1, 5}, {2, 5}}, {{0, 5}, {1, 9}, {2, 9}}, {{0, 5}, {2, 12}}},
     {0, 1, 1, 2}},
    {"an arriving one once the file in turn is in", {{{0, 5}, {1, 5}}, {{1, 9}}}, {0, 1}},
    {"the file in turn once it arrives again",
     {{{0, 5}, {1, 5}}, {{0, 5}, {1, 9}}, {{0, 7}, {1, 12}}},
     {0, 1, 0}},
    {"the file in turn when nothing arrives",
     {{{0, 0}, {1, 0}}, {}, {{1, 4}}, {{1, 4}}},
     {0, 0, 1, 0}},
};

TEST(ArrivingFile, NamesTheFileInTurnWhileItArrivesElseOneThatIsArriving) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // New for each case, since Pick's answers depend on the snapshots it saw before.
    TArrivingFile picker;
    std::vector<std::size_t> named;
    for (const auto& tick : c.ticks) named.push_back(picker.Pick(0, tick));
    EXPECT_EQ(named, c.named);
  }
}

}  // namespace
}  // namespace tarn
