#include "update/install/FetchAhead.h"

#include <algorithm>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/RunLog.h"
#include "support/UrlPath.h"
#include "update/fetch/FetchFile.h"
#include "update/install/UnpackChecked.h"

namespace tarn {
namespace {

// Thrown from a progress report to abandon the entry once the pass stops.
struct Abandoned {};

std::uint64_t HeldSize(const PatchEntry& entry) {
  return std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(entry.Size, 0)),
                                 1);
}

}  // namespace

// A place among the unpackers, held for one entry's unpacking; the earliest
// entry waiting gets the next free one.
class TFetchAhead::UnpackTurn {
 public:
  UnpackTurn(TFetchAhead& ahead, std::size_t index) : ahead_(ahead) {
    {
      std::unique_lock guard(ahead_.lock_);
      ahead_.awaitingUnpack_.insert(index);
      ahead_.room_.wait(guard, [&] {
        return ahead_.stopping_ || (ahead_.unpacking_ < ahead_.limits_.Unpackers &&
                                    *ahead_.awaitingUnpack_.begin() == index);
      });
      ahead_.awaitingUnpack_.erase(index);
      if (ahead_.stopping_) throw Abandoned{};
      ++ahead_.unpacking_;
    }
    // The next one waiting may take a place still free.
    ahead_.room_.notify_all();
  }
  ~UnpackTurn() {
    {
      const std::lock_guard guard(ahead_.lock_);
      --ahead_.unpacking_;
    }
    ahead_.room_.notify_all();
  }
  UnpackTurn(const UnpackTurn&) = delete;
  UnpackTurn& operator=(const UnpackTurn&) = delete;

 private:
  TFetchAhead& ahead_;
};

struct TFetchAhead::Job {
  std::atomic<Stage> Reached{Stage::Queued};
  std::atomic<std::uint64_t> Position{0};
  std::atomic<std::uint64_t> Size{0};
  std::atomic<std::int64_t> RetryIn{0};
  std::atomic<bool> Arrived{false};
  std::int64_t Counted = 0;  // of received_, by this job's fetcher
  // Written by the fetcher before Reached becomes Done.
  EntryResult Result;
  std::unique_ptr<TReplacementFile> File;
};

TFetchAhead::TFetchAhead(const std::vector<PatchEntry>& entries, std::string baseDir,
                         std::vector<std::string> mirrors, std::size_t firstMirror, Limits limits)
    : entries_(entries),
      baseDir_(std::move(baseDir)),
      mirrors_(std::move(mirrors)),
      firstMirror_(firstMirror),
      limits_(limits),
      jobs_(std::make_unique<Job[]>(entries.size())) {
  const std::size_t threads =
      std::min(std::max<std::size_t>(limits_.Connections, 1), entries.size());
  for (std::size_t i = 0; i < threads; ++i) fetchers_.emplace_back([this] { Fetcher(); });
}

TFetchAhead::~TFetchAhead() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  room_.notify_all();
  fetchers_.clear();  // joins
}

void TFetchAhead::Fetcher() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock guard(lock_);
      room_.wait(guard,
                 [this] { return stopping_ || next_ >= entries_.size() || MayStart(next_); });
      if (stopping_ || next_ >= entries_.size()) return;
      index = next_++;
      held_ += HeldSize(entries_[index]);
      heldPaths_.insert(entries_[index].Path);
    }
    Prepare(index);
  }
}

// Nothing held ahead always lets the next entry start, however large: the
// worker waits for it. Two entries for one file never overlap.
bool TFetchAhead::MayStart(std::size_t index) const {
  const PatchEntry& entry = entries_[index];
  if (held_ == 0) return true;
  return held_ + HeldSize(entry) <= limits_.HeldAhead && !heldPaths_.contains(entry.Path);
}

void TFetchAhead::Prepare(std::size_t index) {
  Job& job = jobs_[index];
  const PatchEntry& entry = entries_[index];
  const std::string target = baseDir_ + entry.Path;
  try {
    PrepareOrThrow(index, job);
    return;
  } catch (const Abandoned&) {
    Finish(job, {EntryResult::Status::Failed, "not installed: the pass ended"});
  } catch (const EInOutError& error) {
    LogLine("not installed: " + entry.Path + ": " + error.Message());
    Finish(job, {error.DiskFull() ? EntryResult::Status::DiskFull : EntryResult::Status::Failed,
                 (error.DiskFull() ? "disk full: " : "cannot write ") + entry.Path});
  } catch (const Exception& error) {
    // Damaged or wrong data: the old file stays and the next run tries again.
    LogLine("not installed: " + entry.Path + ": " + error.Message());
    Finish(job, {EntryResult::Status::Failed, "damaged download: " + entry.Path});
  } catch (const std::exception& error) {
    LogLine("not installed: " + entry.Path + ": " + error.what());
    Finish(job, {EntryResult::Status::Failed, "cannot install " + entry.Path});
  }
  DeleteFile(target + ".bz2");
}

void TFetchAhead::PrepareOrThrow(std::size_t index, Job& job) {
  const PatchEntry& entry = entries_[index];
  const std::string target = baseDir_ + entry.Path;
  const auto count = [this, &job, &entry](std::uint64_t bytes) {
    const auto upTo = std::min<std::int64_t>(static_cast<std::int64_t>(bytes), entry.Size);
    received_ += upTo - job.Counted;
    job.Counted = upTo;
  };
  Advance(job, Stage::Fetching);
  const std::string directory = ExtractFilePath(target);
  if (!DirectoryExists(directory)) ForceDirectories(directory);

  FetchObserver observer;
  observer.Received = [this, &job, &count](std::uint64_t received) {
    if (stopping_) throw Abandoned{};
    job.Position = received;
    count(received);
  };
  observer.Waiting = [this, &job](std::chrono::seconds left) {
    if (stopping_) throw Abandoned{};
    job.RetryIn = left.count();
  };
  const auto fetched = FetchFromMirrors(mirrors_, firstMirror_, EncodeUrlPath(entry.Path) + ".bz2",
                                        target + ".bz2", observer);
  if (!fetched) {
    LogLine("download failed: " + entry.Path + ": " + fetched.Reason);
    // A server that stopped answering is not asked for the rest.
    Finish(job,
           {fetched.Result == DownloadOutcome::Kind::Permanent ? EntryResult::Status::Failed
                                                               : EntryResult::Status::ServerLost,
            "download failed: " + entry.Path});
    return;
  }
  count(static_cast<std::uint64_t>(std::max<std::int64_t>(entry.Size, 0)));

  job.Size = job.Position.load();  // the body received: the compressed file
  job.Arrived = true;
  const UnpackTurn turn(*this, index);
  job.Position = 0;
  Advance(job, Stage::Unpacking);
  job.File = UnpackChecked(target + ".bz2", target, ContentCheck{entry.Digest, entry.Sha256, 0},
                           [this, &job](std::uint64_t consumed, std::uint64_t size) {
                             if (stopping_) throw Abandoned{};
                             job.Position = consumed;
                             job.Size = size;
                           });
  Finish(job, {EntryResult::Status::Installed, {}});
}

// Under the lock, so that a watcher about to wait cannot miss the change.
void TFetchAhead::Advance(Job& job, Stage stage) {
  {
    const std::lock_guard guard(lock_);
    job.Reached = stage;
  }
  changed_.notify_all();
}

void TFetchAhead::Finish(Job& job, EntryResult result) {
  {
    const std::lock_guard guard(lock_);
    job.Result = std::move(result);
    if (job.Result.Result != EntryResult::Status::Installed) job.File.reset();
    job.Reached = Stage::Done;
  }
  changed_.notify_all();
}

TFetchAhead::Progress TFetchAhead::Watch(std::size_t index, Stage stage,
                                         std::chrono::milliseconds wait) {
  Job& job = jobs_[index];
  {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, wait, [&] { return job.Reached >= stage || stopping_; });
  }
  return {job.Reached, job.Position, job.Size, std::chrono::seconds(job.RetryIn.load()),
          job.Arrived};
}

std::vector<TFetchAhead::Arrival> TFetchAhead::Arriving() const {
  std::size_t started = 0;
  {
    const std::lock_guard guard(lock_);
    started = next_;
  }
  std::vector<Arrival> arriving;
  for (std::size_t i = 0; i < started; ++i) {
    const Job& job = jobs_[i];
    if (job.Reached == Stage::Fetching && !job.Arrived) arriving.push_back({i, job.Position});
  }
  return arriving;
}

TFetchAhead::Prepared TFetchAhead::Take(std::size_t index) {
  Job& job = jobs_[index];
  Prepared prepared;
  {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return job.Reached == Stage::Done; });
    prepared = {std::move(job.Result), std::move(job.File)};
    held_ -= HeldSize(entries_[index]);
    heldPaths_.erase(heldPaths_.find(entries_[index].Path));
  }
  room_.notify_all();
  return prepared;
}

}  // namespace tarn
