#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/Mutex.h"
#include "support/WriteRoom.h"
#include "update/fetch/DownloadOutcome.h"
#include "update/fetch/ServerGate.h"
#include "update/install/ContentCheck.h"
#include "update/install/EntryResult.h"
#include "update/install/FetchAheadRoom.h"
#include "update/install/ReplacementFile.h"
#include "update/list/DeltaList.h"
#include "update/list/PatchList.h"

namespace tarn {

// Entries that may come as a patch from their local file instead of their
// whole compressed copy, and what applies a patch (which lies above this
// library).
struct EntryPatches {
  // Makes the replacement of target from the downloaded patch and target's
  // local file, verified against expected, and deletes the patch however it
  // ends; room is asked for the new file's bytes. Raises for any failure.
  using Applier = std::function<std::unique_ptr<TReplacementFile>(
      const std::string& patchPath, const std::string& target, const DeltaPatch& patch,
      const ContentCheck& expected, TWriteRoom& room,
      const std::function<void(std::uint64_t consumed, std::uint64_t size)>& progress)>;

  // Empty, or one per entry: the listed patch from the entry's local content.
  std::vector<std::optional<DeltaPatch>> ByEntry;
  Applier Apply;

  const DeltaPatch* For(std::size_t index) const;
};

// The entries of the download pass fetched, unpacked and verified on a few
// threads ahead of their turn, so that round trips overlap and unpacking
// uses every core while the next files arrive. The worker takes them in
// queue order and puts each in place itself. Entries are started in queue
// order, and only while what is held ahead of the worker stays within a
// limit (one entry alone may exceed it): large files take fewer connections.
// The fetchers share one connection limit per server, which a busy server
// lowers.
//
// The disk: every byte an entry writes (its download, then its unpacked
// file) is claimed first. When the disk would fall below the space kept
// free, an entry waits for the entries before it to go in place (each rename
// frees an old file): it drops what it wrote and starts again in its turn.
// The earliest entry instead calls off the entries after it, latest first,
// and fails as disk full only when it does not fit alone: preparing ahead
// never fails a file that one file at a time would have installed.
//
// An entry with a patch fetches the patch and applies it in place of the
// download and unpacking; any failure of the patch (at the server, in its
// bytes, in the result, on the disk) sends the entry on to its whole copy.
class TFetchAhead {
 public:
  struct Limits {
    std::size_t Connections = 8;
    // What the entries not yet taken hold on disk, each counted at least at
    // its listed size.
    std::uint64_t HeldAhead = 64 * 1024 * 1024;
    // Unpacking at once: one per core, the earliest entry first. More would
    // only crowd the caches, each unpacking working through megabytes.
    std::size_t Unpackers = std::max(std::thread::hardware_concurrency(), 1U);
    // The disk of a folder; tests give a small one of their own.
    TFetchAheadRoom::DiskQuery Disk = [](const std::string& folder) {
      return QueryDiskSpace(folder);
    };
    std::uint64_t RoomStep = kRoomStep;
  };
  enum class Stage { Queued, Fetching, Unpacking, Done };
  // One entry as far as it got; Position and Size are bytes of the body
  // while fetching and of the compressed file (or the patch) while
  // unpacking.
  struct Progress {
    Stage Reached = Stage::Queued;
    std::uint64_t Position = 0;
    std::uint64_t Size = 0;
    std::chrono::seconds RetryIn{0};  // waiting before a retry
    bool Arrived = false;             // its whole body is in: its download succeeded
    bool Patch = false;               // the body is the entry's patch, to be applied
  };
  // An entry whose body is coming in, with its bytes so far.
  struct Arrival {
    std::size_t Index = 0;
    std::uint64_t Position = 0;
  };
  // Until it is dropped, a taken entry still counts as ahead of the others
  // on the disk: drop it once its file is in place, before taking the next.
  class Turn {
   public:
    Turn() = default;
    Turn(TFetchAhead* ahead, std::size_t index) : ahead_(ahead), index_(index) {}
    Turn(Turn&& other) noexcept
        : ahead_(std::exchange(other.ahead_, nullptr)), index_(other.index_) {}
    Turn& operator=(Turn&& other) noexcept;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn();

   private:
    TFetchAhead* ahead_ = nullptr;
    std::size_t index_ = 0;
  };
  // A finished entry: Installed means verified and waiting in File.
  struct Prepared {
    Turn Placing;  // declared first: released after File
    EntryResult Result;
    std::unique_ptr<TReplacementFile> File;
  };

  // baseDir ends in the separator; mirrors as the run's, tried from first.
  // An entry with a strong digest comes from a signed list: its listed size
  // is exact, and its download may not exceed it at all.
  TFetchAhead(const std::vector<PatchEntry>& entries, std::string baseDir,
              std::vector<std::string> mirrors, std::size_t firstMirror, Limits limits,
              EntryPatches patches = {});
  TFetchAhead(const std::vector<PatchEntry>& entries, std::string baseDir,
              std::vector<std::string> mirrors, std::size_t firstMirror)
      : TFetchAhead(entries, std::move(baseDir), std::move(mirrors), firstMirror, Limits{}) {}
  // Stops every thread at once, whatever it waits for; whatever was not
  // taken leaves nothing behind.
  ~TFetchAhead();
  TFetchAhead(const TFetchAhead&) = delete;
  TFetchAhead& operator=(const TFetchAhead&) = delete;

  // Where entry index stands, after waiting up to wait for it to reach stage.
  Progress Watch(std::size_t index, Stage stage, std::chrono::milliseconds wait);
  // Entry index once done; each is taken once, in queue order.
  Prepared Take(std::size_t index);
  // Bytes fetched so far over all entries, each counted up to its size, a
  // finished one as its size: for the pass's bar.
  std::int64_t Received() const { return received_.load(std::memory_order_relaxed); }
  // Bytes beyond the pass's plan: whole copies fetched for patches that
  // could not be used, less those patches.
  std::int64_t Unplanned() const { return unplanned_.load(std::memory_order_relaxed); }
  // The entries being fetched now, in queue order: which files are arriving.
  std::vector<Arrival> Arriving() const;

 private:
  struct Job;
  struct Work;
  class UnpackTurn;
  class EntryRoom;
  void Fetcher(TConditionVariable& turn);
  bool MayStart(std::size_t index) const;
  std::size_t NextToStart();
  void Prepare(std::size_t index, TConditionVariable& turn);
  void PrepareOrThrow(std::size_t index, Job& job, TConditionVariable& turn);
  DownloadOutcome Fetch(const Work& work, const std::string& relative, const std::string& local,
                        std::uint64_t listed);
  std::unique_ptr<TReplacementFile> TryPatch(const Work& work, const DeltaPatch& patch);
  std::unique_ptr<TReplacementFile> ApplyFetchedPatch(const Work& work, const DeltaPatch& patch,
                                                      const std::string& local);
  void PatchNotUsed(const Work& work, const std::string& local, const std::string& reason);
  void FetchWholeAndUnpack(const Work& work);
  void Advance(Job& job, Stage stage);
  void Finish(std::size_t index, EntryResult result, std::unique_ptr<TReplacementFile> file = {});
  void Count(Job& job, std::uint64_t bytes);
  void Unplan(Job& job, std::int64_t bytes);
  // The disk; the Locked ones with lock_ held.
  void Claim(std::size_t index, std::uint64_t bytes);
  void MakeRoomFor(std::size_t index, std::unique_lock<TMutex>& guard);
  void CallOffLocked(std::size_t index);
  void StartAgainLocked(std::size_t index);
  void Placed(std::size_t index);
  TConditionVariable* NextUnpackerLocked() const;

  const std::vector<PatchEntry>& entries_;
  const std::string baseDir_;
  const std::vector<std::string> mirrors_;
  const std::size_t firstMirror_;
  const Limits limits_;
  const EntryPatches patches_;
  std::unique_ptr<Job[]> jobs_;
  std::atomic<std::int64_t> received_{0};
  std::atomic<std::int64_t> unplanned_{0};
  TServerGates gates_;

  mutable TMutex lock_;
  TConditionVariable changed_;  // a job moved on
  TConditionVariable room_;     // an entry was taken or placed, room changed, or stopping
  bool stopping_ = false;
  std::size_t next_ = 0;         // the next entry to start
  std::size_t front_ = 0;        // the earliest entry not yet in place
  std::set<std::size_t> again_;  // entries called off, to start again in their turn
  TFetchAheadRoom book_;
  std::multiset<std::string> heldPaths_;
  // Entries waiting to unpack, earliest first, each with its fetcher's own
  // wake-up: a place that frees wakes the one entry it goes to, not every
  // fetcher to fight over the lock.
  std::map<std::size_t, TConditionVariable*> awaitingUnpack_;
  std::size_t unpacking_ = 0;
  std::unique_ptr<TConditionVariable[]> turns_;  // one per fetcher
  std::vector<std::jthread> fetchers_;
};

}  // namespace tarn
