#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "update/install/EntryResult.h"
#include "update/install/ReplacementFile.h"
#include "update/list/PatchList.h"

namespace tarn {

// The entries of the download pass fetched, unpacked and verified on a few
// threads ahead of their turn, so that round trips overlap and unpacking
// uses every core while the next files arrive. The worker takes them in
// queue order and puts each in place itself. Entries are started in queue
// order, and only while what is held ahead of the worker stays within a
// limit (one entry alone may exceed it): large files take fewer connections.
class TFetchAhead {
 public:
  struct Limits {
    std::size_t Connections = 8;
    std::uint64_t HeldAhead = 64 * 1024 * 1024;  // the listed sizes of entries not yet taken
    // Unpacking at once: one per core, the earliest entry first. More would
    // only crowd the caches, each unpacking working through megabytes.
    std::size_t Unpackers = std::max(std::thread::hardware_concurrency(), 1U);
  };
  enum class Stage { Queued, Fetching, Unpacking, Done };
  // One entry as far as it got; Position and Size are bytes of the body
  // while fetching and of the compressed file while unpacking.
  struct Progress {
    Stage Reached = Stage::Queued;
    std::uint64_t Position = 0;
    std::uint64_t Size = 0;
    std::chrono::seconds RetryIn{0};  // waiting before a retry
    bool Arrived = false;             // its whole body is in: its download succeeded
  };
  // An entry whose body is coming in, with its bytes so far.
  struct Arrival {
    std::size_t Index = 0;
    std::uint64_t Position = 0;
  };
  // A finished entry: Installed means verified and waiting in File.
  struct Prepared {
    EntryResult Result;
    std::unique_ptr<TReplacementFile> File;
  };

  // baseDir ends in the separator; mirrors as the run's, tried from first.
  TFetchAhead(const std::vector<PatchEntry>& entries, std::string baseDir,
              std::vector<std::string> mirrors, std::size_t firstMirror, Limits limits);
  TFetchAhead(const std::vector<PatchEntry>& entries, std::string baseDir,
              std::vector<std::string> mirrors, std::size_t firstMirror)
      : TFetchAhead(entries, std::move(baseDir), std::move(mirrors), firstMirror, Limits{}) {}
  // Stops every thread; whatever was not taken leaves nothing behind.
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
  // The entries being fetched now, in queue order: which files are arriving.
  std::vector<Arrival> Arriving() const;

 private:
  struct Job;
  void Fetcher();
  bool MayStart(std::size_t index) const;
  void Prepare(std::size_t index);
  void PrepareOrThrow(std::size_t index, Job& job);
  void Advance(Job& job, Stage stage);
  class UnpackTurn;
  void Finish(Job& job, EntryResult result);

  const std::vector<PatchEntry>& entries_;
  const std::string baseDir_;
  const std::vector<std::string> mirrors_;
  const std::size_t firstMirror_;
  const Limits limits_;
  std::unique_ptr<Job[]> jobs_;
  std::atomic<std::int64_t> received_{0};
  std::atomic<bool> stopping_{false};

  mutable std::mutex lock_;
  std::condition_variable changed_;  // a job moved on
  std::condition_variable room_;     // an entry was taken, or stopping
  std::size_t next_ = 0;             // the next entry to start
  std::uint64_t held_ = 0;           // started and not yet taken
  std::multiset<std::string> heldPaths_;
  std::set<std::size_t> awaitingUnpack_;
  std::size_t unpacking_ = 0;
  std::vector<std::jthread> fetchers_;
};

}  // namespace tarn
