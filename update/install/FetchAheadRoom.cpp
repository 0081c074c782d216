/*
 * Keeps a running total of what active entries hold on disk, and grants them room in steps. Begin
 * opens an entry's record, TryClaim and Consumed move its counters, and Drop clears it. Each
 * change takes the entry's count beforehand and passes it to Recount, so the total never needs a
 * full sum.
 */
#include "update/install/FetchAheadRoom.h"

#include <algorithm>

namespace tarn {

TFetchAheadRoom::TFetchAheadRoom(std::size_t entries, DiskQuery disk, std::uint64_t step)
    : disk_(std::move(disk)), step_(std::max<std::uint64_t>(step, 1)), entries_(entries) {}

// An entry listed at 100 that wrote 150 and consumed 80 holds 70, yet counts as 100.
std::uint64_t TFetchAheadRoom::Counted(const Entry& entry) const {
  return entry.Active ? std::max(entry.Written - entry.Consumed, entry.Listed) : 0;
}

// Keeps heldAhead_ in step with one entry whose count was before.
void TFetchAheadRoom::Recount(Entry& entry, std::uint64_t before) {
  heldAhead_ = heldAhead_ - before + Counted(entry);
}

void TFetchAheadRoom::Begin(std::size_t index, const std::string& folder, std::uint64_t listed) {
  Entry& entry = entries_[index];
  const std::uint64_t before = Counted(entry);
  entry = Entry{true, folder, std::nullopt, std::max<std::uint64_t>(listed, 1), 0, 0, 0};
  Recount(entry, before);
}

std::uint64_t TFetchAheadRoom::PendingBesides(std::size_t index, std::uint64_t device) const {
  std::uint64_t pending = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& other = entries_[i];
    if (i != index && other.Active && other.Device == device) {
      pending += other.Granted - other.Written;
    }
  }
  return pending;
}

bool TFetchAheadRoom::TryClaim(std::size_t index, std::uint64_t bytes) {
  Entry& entry = entries_[index];
  const std::uint64_t before = Counted(entry);
  if (entry.Written + bytes > entry.Granted) {
    const auto disk = disk_(entry.Folder);
    const std::uint64_t want = std::max(step_, bytes);
    if (disk) {
      entry.Device = disk->Device;
      // A refusal leaves Granted and Written as they were, so the same claim can be tried again
      // later.
      if (disk->Available < KeptFree(*disk) + PendingBesides(index, disk->Device) + want) {
        return false;
      }
    }
    // With a step of 100, an entry at 90 written of 100 granted that claims 30 is granted up to
    // 190; its next 70 bytes need no disk query.
    entry.Granted = entry.Written + want;
  }
  entry.Written += bytes;
  Recount(entry, before);
  return true;
}

void TFetchAheadRoom::Consumed(std::size_t index, std::uint64_t bytes) {
  Entry& entry = entries_[index];
  const std::uint64_t before = Counted(entry);
  // Capped at Written, so that Written - Consumed cannot wrap around.
  entry.Consumed = std::min(entry.Written, entry.Consumed + bytes);
  Recount(entry, before);
}

void TFetchAheadRoom::Drop(std::size_t index) {
  Entry& entry = entries_[index];
  const std::uint64_t before = Counted(entry);
  entry = Entry{};
  Recount(entry, before);
}

std::uint64_t TFetchAheadRoom::Held(std::size_t index) const {
  const Entry& entry = entries_[index];
  return entry.Active ? entry.Written - entry.Consumed : 0;
}

std::optional<std::size_t> TFetchAheadRoom::LatestHolderAfter(std::size_t index) const {
  const auto device = entries_[index].Device;
  // Runs from the last entry down to index + 1. An entry whose disk is not known yet matches any
  // disk.
  for (std::size_t i = entries_.size(); i-- > index + 1;) {
    const Entry& entry = entries_[i];
    const bool sameDisk = !device || !entry.Device || entry.Device == device;
    if (entry.Active && sameDisk && entry.Granted > entry.Consumed) return i;
  }
  return std::nullopt;
}

}  // namespace tarn
