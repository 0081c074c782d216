#pragma once

// The book of what the entries of a download pass hold on disk while they
// are prepared ahead of their turn: the bytes each has written (its download
// and its unpacked file) and the room each was granted but has not written
// yet. It decides whether a piece fits; waiting and calling entries off is
// the pass's part. Not locked: the pass keeps it under its own lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/DiskSpace.h"

namespace tarn {

class TFetchAheadRoom {
 public:
  // The disk that holds a folder (in the system's form), or nothing when the
  // system cannot tell (then everything fits).
  using DiskQuery = std::function<std::optional<TDiskSpace>(const std::string& folder)>;

  // Writers look at the disk once per step they write.
  TFetchAheadRoom(std::size_t entries, DiskQuery disk, std::uint64_t step);

  // Entry index starts to write in folder; it counts as holding at least
  // listed bytes until it is dropped.
  void Begin(std::size_t index, const std::string& folder, std::uint64_t listed);
  // Whether bytes more of entry index fit beside what the disk keeps free and
  // what the other entries on that disk were granted; counted when they do.
  bool TryClaim(std::size_t index, std::uint64_t bytes);
  // bytes of the entry's files are gone (its download, once unpacked).
  void Consumed(std::size_t index, std::uint64_t bytes);
  // The entry holds nothing any more: its files are gone, or in place.
  void Drop(std::size_t index);

  bool Active(std::size_t index) const { return entries_[index].Active; }
  std::uint64_t Held(std::size_t index) const;
  // What the entries hold, each at least its listed size.
  std::uint64_t HeldAhead() const { return heldAhead_; }
  // The latest entry after index, on index's disk, that holds anything or
  // was granted room.
  std::optional<std::size_t> LatestHolderAfter(std::size_t index) const;

 private:
  struct Entry {
    bool Active = false;
    std::string Folder;
    std::optional<std::uint64_t> Device;
    std::uint64_t Listed = 0;
    std::uint64_t Written = 0;
    std::uint64_t Granted = 0;  // written, and the rest of the step granted last
    std::uint64_t Consumed = 0;
  };
  std::uint64_t Counted(const Entry& entry) const;
  std::uint64_t PendingBesides(std::size_t index, std::uint64_t device) const;
  void Recount(Entry& entry, std::uint64_t before);

  DiskQuery disk_;
  std::uint64_t step_;
  std::vector<Entry> entries_;
  std::uint64_t heldAhead_ = 0;
};

}  // namespace tarn
