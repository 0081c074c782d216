#include "update/install/FetchAhead.h"

#include <algorithm>
#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/RunLog.h"
#include "support/UrlPath.h"
#include "update/fetch/FetchFile.h"
#include "update/install/UnpackChecked.h"
#include "update/list/DownloadNames.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Thrown to call an entry off: the pass ends, or an earlier entry needs its
// room.
struct Abandoned {};

std::uint64_t ListedSize(const PatchEntry& entry) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(entry.Size, 0));
}

// What an entry downloaded and did not consume.
void DropDownloads(const std::string& target) {
  DeleteFile(target + std::string(kWholeCopySuffix));
  DeleteFile(target + std::string(kPatchFileSuffix));
}

}  // namespace

const DeltaPatch* EntryPatches::For(std::size_t index) const {
  if (!Apply || index >= ByEntry.size() || !ByEntry[index]) return nullptr;
  return &*ByEntry[index];
}

// What an entry's download and unpacking ask before they write.
class TFetchAhead::EntryRoom final : public TWriteRoom {
 public:
  EntryRoom(TFetchAhead& ahead, std::size_t index) : ahead_(ahead), index_(index) {}
  void Claim(std::uint64_t bytes) override { ahead_.Claim(index_, bytes); }

 private:
  TFetchAhead& ahead_;
  std::size_t index_;
};

// A place among the unpackers, held for one entry's unpacking; the earliest
// entry waiting gets the next free one. turn is the wake-up of the fetcher
// that waits.
class TFetchAhead::UnpackTurn {
 public:
  UnpackTurn(TFetchAhead& ahead, std::size_t index, const std::stop_token& stop,
             TConditionVariable& turn)
      : ahead_(ahead) {
    TConditionVariable* next = nullptr;
    bool stopped = false;
    {
      std::unique_lock guard(ahead_.lock_);
      ahead_.awaitingUnpack_.emplace(index, &turn);
      turn.Wait(guard, [&] {
        return stop.stop_requested() || (ahead_.unpacking_ < ahead_.limits_.Unpackers &&
                                         ahead_.awaitingUnpack_.begin()->first == index);
      });
      ahead_.awaitingUnpack_.erase(index);
      stopped = stop.stop_requested();
      if (!stopped) ++ahead_.unpacking_;
      // The next one waiting may take a place still free.
      next = ahead_.NextUnpackerLocked();
    }
    if (next != nullptr) next->NotifyOne();
    if (stopped) throw Abandoned{};
  }
  ~UnpackTurn() {
    TConditionVariable* next = nullptr;
    {
      const std::lock_guard guard(ahead_.lock_);
      --ahead_.unpacking_;
      next = ahead_.NextUnpackerLocked();
    }
    if (next != nullptr) next->NotifyOne();
  }
  UnpackTurn(const UnpackTurn&) = delete;
  UnpackTurn& operator=(const UnpackTurn&) = delete;

 private:
  TFetchAhead& ahead_;
};

// What the steps of one entry's preparing share.
struct TFetchAhead::Work {
  std::size_t Index;
  Job& State;
  const PatchEntry& Entry;
  std::string Target;
  std::stop_token Stop;
  EntryRoom& Room;
  TConditionVariable& Turn;  // the fetcher's wake-up for its unpacking turn
};

struct TFetchAhead::Job {
  std::atomic<Stage> Reached{Stage::Queued};
  std::atomic<std::uint64_t> Position{0};
  std::atomic<std::uint64_t> Size{0};
  std::atomic<std::int64_t> RetryIn{0};
  std::atomic<bool> Arrived{false};
  std::atomic<bool> Patch{false};
  std::int64_t Counted = 0;    // of received_
  std::int64_t Unplanned = 0;  // of unplanned_
  // Under lock_: written by the fetcher before Reached becomes Done.
  EntryResult Result;
  std::unique_ptr<TReplacementFile> File;
  std::stop_source Stop;   // calls the entry off, wherever it waits
  bool CalledOff = false;  // to start again, not to end
};

TFetchAhead::Turn& TFetchAhead::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    if (ahead_ != nullptr) ahead_->Placed(index_);
    ahead_ = std::exchange(other.ahead_, nullptr);
    index_ = other.index_;
  }
  return *this;
}

TFetchAhead::Turn::~Turn() {
  if (ahead_ != nullptr) ahead_->Placed(index_);
}

TFetchAhead::TFetchAhead(const std::vector<PatchEntry>& entries, std::string baseDir,
                         std::vector<std::string> mirrors, std::size_t firstMirror, Limits limits,
                         EntryPatches patches)
    : entries_(entries),
      baseDir_(std::move(baseDir)),
      mirrors_(std::move(mirrors)),
      firstMirror_(firstMirror),
      limits_(std::move(limits)),
      patches_(std::move(patches)),
      jobs_(std::make_unique<Job[]>(entries.size())),
      gates_(std::max<std::size_t>(limits_.Connections, 1)),
      book_(entries.size(), limits_.Disk, limits_.RoomStep) {
  const std::size_t threads =
      std::min(std::max<std::size_t>(limits_.Connections, 1), entries.size());
  turns_ = std::make_unique<TConditionVariable[]>(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    fetchers_.emplace_back([this, &turn = turns_[i]] { Fetcher(turn); });
  }
}

TFetchAhead::~TFetchAhead() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) jobs_[i].Stop.request_stop();
  }
  room_.NotifyAll();
  changed_.NotifyAll();
  for (std::size_t i = 0; i < fetchers_.size(); ++i) turns_[i].NotifyAll();
  fetchers_.clear();  // joins
}

// An entry called off comes again in its turn; the others start in queue
// order while they fit the limit. Nothing else to start: none.
std::size_t TFetchAhead::NextToStart() {
  if (!again_.empty() && *again_.begin() == front_) return *again_.begin();
  if (next_ < entries_.size() && MayStart(next_)) return next_;
  return entries_.size();
}

void TFetchAhead::Fetcher(TConditionVariable& turn) {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock guard(lock_);
      room_.Wait(guard, [this] {
        return stopping_ || NextToStart() < entries_.size() ||
               (next_ >= entries_.size() && again_.empty());
      });
      index = NextToStart();
      if (stopping_ || index >= entries_.size()) return;
      if (index == next_) {
        ++next_;
        heldPaths_.insert(entries_[index].Path);
      } else {
        again_.erase(index);
        jobs_[index].Stop = std::stop_source();
        jobs_[index].CalledOff = false;
        jobs_[index].Arrived = false;
      }
      book_.Begin(index, ExtractFilePath(baseDir_ + entries_[index].Path),
                  ListedSize(entries_[index]));
    }
    Prepare(index, turn);
  }
}

// Nothing held ahead always lets the next entry start, however large: the
// worker waits for it. Two entries for one file never overlap, and while
// entries wait to come again for want of room, none starts beside them.
bool TFetchAhead::MayStart(std::size_t index) const {
  const PatchEntry& entry = entries_[index];
  if (book_.HeldAhead() == 0) return true;
  return again_.empty() &&
         book_.HeldAhead() + std::max<std::uint64_t>(ListedSize(entry), 1) <= limits_.HeldAhead &&
         !heldPaths_.contains(entry.Path);
}

void TFetchAhead::Prepare(std::size_t index, TConditionVariable& turn) {
  Job& job = jobs_[index];
  const PatchEntry& entry = entries_[index];
  const std::string target = baseDir_ + entry.Path;
  try {
    PrepareOrThrow(index, job, turn);
    return;
  } catch (const Abandoned&) {
    DropDownloads(target);
    std::unique_lock guard(lock_);
    if (job.CalledOff && !stopping_) {
      StartAgainLocked(index);
      guard.unlock();
      room_.NotifyAll();
      changed_.NotifyAll();
      return;
    }
    guard.unlock();
    Finish(index, {EntryResult::Status::Failed, "not installed: the pass ended"});
  } catch (const EInOutError& error) {
    LogLine("not installed: " + entry.Path + ": " + error.Message());
    DropDownloads(target);
    Finish(index, {error.DiskFull() ? EntryResult::Status::DiskFull : EntryResult::Status::Failed,
                   (error.DiskFull() ? "disk full: " : "cannot write ") + entry.Path});
  } catch (const Exception& error) {
    // Damaged or wrong data: the old file stays and the next run tries again.
    LogLine("not installed: " + entry.Path + ": " + error.Message());
    DropDownloads(target);
    Finish(index, {EntryResult::Status::Failed, "damaged download: " + entry.Path});
  } catch (const std::exception& error) {
    LogLine("not installed: " + entry.Path + ": " + error.what());
    DropDownloads(target);
    Finish(index, {EntryResult::Status::Failed, "cannot install " + entry.Path});
  }
}

// The entry's part of the bar: the bytes it received, up to its listed size.
void TFetchAhead::Count(Job& job, std::uint64_t bytes) {
  const auto counted = static_cast<std::int64_t>(bytes);
  received_ += counted - job.Counted;
  job.Counted = counted;
}

// The entry's part of what the pass fetches beyond its plan.
void TFetchAhead::Unplan(Job& job, std::int64_t bytes) {
  unplanned_ += bytes - job.Unplanned;
  job.Unplanned = bytes;
}

void TFetchAhead::PrepareOrThrow(std::size_t index, Job& job, TConditionVariable& turn) {
  const PatchEntry& entry = entries_[index];
  std::stop_token stop;
  {
    const std::lock_guard guard(lock_);
    stop = job.Stop.get_token();
  }
  Advance(job, Stage::Fetching);
  const std::string target = baseDir_ + entry.Path;
  const std::string directory = ExtractFilePath(target);
  if (!DirectoryExists(directory)) ForceDirectories(directory);

  EntryRoom room(*this, index);
  const Work work{index, job, entry, target, stop, room, turn};
  if (const DeltaPatch* patch = patches_.For(index)) {
    if (auto file = TryPatch(work, *patch)) {
      return Finish(index, {EntryResult::Status::Installed, {}}, std::move(file));
    }
  }
  FetchWholeAndUnpack(work);
}

// relative into local, counted on the bar up to listed bytes; the entry's
// body has arrived when it returns saved.
DownloadOutcome TFetchAhead::Fetch(const Work& work, const std::string& relative,
                                   const std::string& local, std::uint64_t listed) {
  Job& job = work.State;
  FetchObserver observer;
  observer.Received = [this, &job, listed](std::uint64_t received) {
    job.Position = received;
    Count(job, std::min(received, listed));
  };
  observer.Waiting = [&job](std::chrono::seconds left) { job.RetryIn = left.count(); };
  FetchTerms terms;
  terms.Bound = BodyBound{listed, !work.Entry.Sha256.empty()};
  terms.Stop = work.Stop;
  terms.Gates = &gates_;
  terms.Order = work.Index;
  terms.Room = &work.Room;
  auto fetched = FetchFromMirrors(mirrors_, firstMirror_, relative, local, observer, terms);
  if (fetched.Result == DownloadOutcome::Kind::Stopped) throw Abandoned{};
  if (fetched) {
    Count(job, listed);
    job.Size = job.Position.load();  // the body received
    job.Arrived = true;
  }
  return fetched;
}

// The entry's new file made from its patch, or nothing when the patch
// cannot be used (said in the log): the whole copy comes instead. Only a
// call to stop or give way passes through.
std::unique_ptr<TReplacementFile> TFetchAhead::TryPatch(const Work& work, const DeltaPatch& patch) {
  const std::string local = work.Target + std::string(kPatchFileSuffix);
  work.State.Patch = true;
  const std::string relative =
      EncodeUrlPath(DeltaPatchPath(work.Entry.Path, patch.OldMd5, patch.NewMd5));
  try {
    const auto fetched = Fetch(work, relative, local, patch.Size);
    if (fetched) return ApplyFetchedPatch(work, patch, local);
    PatchNotUsed(work, local, "download failed (" + fetched.Reason + ")");
  } catch (const std::bad_alloc&) {
    PatchNotUsed(work, local, "out of memory");
  } catch (const std::exception& error) {
    PatchNotUsed(work, local, error.what());
  }
  return nullptr;
}

std::unique_ptr<TReplacementFile> TFetchAhead::ApplyFetchedPatch(const Work& work,
                                                                 const DeltaPatch& patch,
                                                                 const std::string& local) {
  Job& job = work.State;
  const std::uint64_t download = job.Size;
  const UnpackTurn turn(*this, work.Index, work.Stop, work.Turn);
  job.Position = 0;
  Advance(job, Stage::Unpacking);
  auto file = patches_.Apply(local, work.Target, patch,
                             ContentCheck{work.Entry.Digest, work.Entry.Sha256, 0}, work.Room,
                             [&job, &work](std::uint64_t consumed, std::uint64_t size) {
                               if (work.Stop.stop_requested()) throw Abandoned{};
                               job.Position = consumed;
                               job.Size = size;
                             });
  {
    // The patch is gone with the applying.
    const std::lock_guard guard(lock_);
    book_.Consumed(work.Index, download);
  }
  Unplan(job, 0);  // a try after one that failed
  room_.NotifyAll();
  LogLine("patched " + work.Entry.Path + ": " + std::to_string(download) + " bytes instead of " +
          std::to_string(ListedSize(work.Entry)));
  return file;
}

// Back to the start of the entry, its patch and anything made of it gone.
void TFetchAhead::PatchNotUsed(const Work& work, const std::string& local,
                               const std::string& reason) {
  DeleteFile(local);
  LogLine("patch for " + work.Entry.Path + " not used: " + reason + "; fetching the whole file");
  Job& job = work.State;
  Count(job, 0);
  if (const DeltaPatch* patch = patches_.For(work.Index)) {
    Unplan(job, static_cast<std::int64_t>(ListedSize(work.Entry)) -
                    static_cast<std::int64_t>(patch->Size));
  }
  {
    const std::lock_guard guard(lock_);
    book_.Consumed(work.Index, book_.Held(work.Index));
    job.Patch = false;
    job.Arrived = false;
    job.Position = 0;
    job.Size = 0;
    job.Reached = Stage::Fetching;
  }
  changed_.NotifyAll();
  room_.NotifyAll();
}

void TFetchAhead::FetchWholeAndUnpack(const Work& work) {
  const PatchEntry& entry = work.Entry;
  Job& job = work.State;
  const std::string& target = work.Target;
  const auto listed = ListedSize(entry);
  const auto fetched = Fetch(work, EncodeUrlPath(entry.Path) + std::string(kWholeCopySuffix),
                             target + std::string(kWholeCopySuffix), listed);
  if (!fetched) {
    LogLine("download failed: " + entry.Path + ": " + fetched.Reason);
    switch (fetched.Result) {
      case DownloadOutcome::Kind::Oversized:
        return Finish(work.Index, {EntryResult::Status::Oversized,
                                   "download larger than listed: " + entry.Path});
      case DownloadOutcome::Kind::Permanent:
        return Finish(work.Index, {EntryResult::Status::Failed, "download failed: " + entry.Path});
      default:
        // A server that stopped answering is not asked for the rest.
        return Finish(work.Index,
                      {EntryResult::Status::ServerLost, "download failed: " + entry.Path});
    }
  }

  const UnpackTurn turn(*this, work.Index, work.Stop, work.Turn);
  job.Position = 0;
  Advance(job, Stage::Unpacking);
  const std::uint64_t download = job.Size;
  auto file = UnpackChecked(
      target + std::string(kWholeCopySuffix), target, ContentCheck{entry.Digest, entry.Sha256, 0},
      [&job, &work](std::uint64_t consumed, std::uint64_t size) {
        if (work.Stop.stop_requested()) throw Abandoned{};
        job.Position = consumed;
        job.Size = size;
      },
      &work.Room);
  {
    // The download is gone with the unpacking.
    const std::lock_guard guard(lock_);
    book_.Consumed(work.Index, download);
  }
  room_.NotifyAll();
  Finish(work.Index, {EntryResult::Status::Installed, {}}, std::move(file));
}

// Under the lock, so that a watcher about to wait cannot miss the change.
void TFetchAhead::Advance(Job& job, Stage stage) {
  {
    const std::lock_guard guard(lock_);
    job.Reached = stage;
  }
  changed_.NotifyAll();
}

void TFetchAhead::Finish(std::size_t index, EntryResult result,
                         std::unique_ptr<TReplacementFile> file) {
  Job& job = jobs_[index];
  {
    const std::lock_guard guard(lock_);
    const bool installed = result.Result == EntryResult::Status::Installed;
    if (installed && job.CalledOff && !stopping_) {
      // Called off as it finished: it gives its room all the same.
      file.reset();
      StartAgainLocked(index);
    } else if (installed) {
      job.Result = std::move(result);
      job.File = std::move(file);
      job.Reached = Stage::Done;
    } else {
      job.Result = std::move(result);
      // Its files are gone: it holds nothing ahead any more.
      book_.Drop(index);
      job.Reached = Stage::Done;
    }
  }
  changed_.NotifyAll();
  room_.NotifyAll();
}

TFetchAhead::Progress TFetchAhead::Watch(std::size_t index, Stage stage,
                                         std::chrono::milliseconds wait) {
  Job& job = jobs_[index];
  {
    std::unique_lock guard(lock_);
    changed_.WaitFor(guard, wait, [&] { return job.Reached >= stage || stopping_; });
  }
  return {job.Reached, job.Position, job.Size, std::chrono::seconds(job.RetryIn.load()),
          job.Arrived, job.Patch};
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
    changed_.Wait(guard, [&] { return job.Reached == Stage::Done; });
    prepared.Placing = Turn(this, index);
    prepared.Result = std::move(job.Result);
    prepared.File = std::move(job.File);
    heldPaths_.erase(heldPaths_.find(entries_[index].Path));
  }
  room_.NotifyAll();
  return prepared;
}

// The worker is done with entry index: its file is in place (the old one
// freed) or given up.
void TFetchAhead::Placed(std::size_t index) {
  {
    const std::lock_guard guard(lock_);
    book_.Drop(index);
    front_ = std::max(front_, index + 1);
  }
  room_.NotifyAll();
}

// Called by an entry's writers before they write. An entry after the
// earliest that finds no room waits for the files before it to go in place
// holding nothing, not even its thread: it gives way and comes again in its
// turn. Waiting where it stands could hold the very connection or unpacking
// place the earliest waits for.
void TFetchAhead::Claim(std::size_t index, std::uint64_t bytes) {
  std::unique_lock guard(lock_);
  Job& job = jobs_[index];
  for (;;) {
    if (job.Stop.stop_requested()) throw Abandoned{};
    if (book_.TryClaim(index, bytes)) return;
    if (index != front_) {
      LogLine("no room yet for " + entries_[index].Path + ": it comes again in its turn");
      job.CalledOff = true;
      throw Abandoned{};
    }
    MakeRoomFor(index, guard);
  }
}

// The earliest entry does not fit beside the others: the latest of them on
// its disk gives way, or, with none left, the disk is full for it alone.
void TFetchAhead::MakeRoomFor(std::size_t index, std::unique_lock<TMutex>& guard) {
  const auto victim = book_.LatestHolderAfter(index);
  if (!victim) throw EInOutError(DiskFullError(), "Not enough free space left on the disk");
  LogLine("no room yet for " + entries_[index].Path + ": " + entries_[*victim].Path +
          " gives way and comes again in its turn");
  CallOffLocked(*victim);
  room_.Wait(guard, [&] { return jobs_[index].Stop.stop_requested() || !book_.Active(*victim); });
}

void TFetchAhead::CallOffLocked(std::size_t index) {
  Job& job = jobs_[index];
  if (job.Reached != Stage::Done) {
    // Its fetcher leaves whatever it waits for and starts it again later.
    job.CalledOff = true;
    job.Stop.request_stop();
    room_.NotifyAll();
    if (const auto waiting = awaitingUnpack_.find(index); waiting != awaitingUnpack_.end()) {
      waiting->second->NotifyOne();
    }
    return;
  }
  if (job.Result.Result == EntryResult::Status::Installed) {
    job.File.reset();  // the unpacked file waiting for its turn
    StartAgainLocked(index);
  } else {
    book_.Drop(index);
  }
}

// The wake-up of the earliest entry waiting to unpack, when a place is free.
TConditionVariable* TFetchAhead::NextUnpackerLocked() const {
  if (awaitingUnpack_.empty() || unpacking_ >= limits_.Unpackers) return nullptr;
  return awaitingUnpack_.begin()->second;
}

void TFetchAhead::StartAgainLocked(std::size_t index) {
  Job& job = jobs_[index];
  received_ -= job.Counted;
  job.Counted = 0;
  job.Position = 0;
  job.Size = 0;
  job.RetryIn = 0;
  job.Patch = false;
  job.Result = {};
  job.Reached = Stage::Queued;
  book_.Drop(index);
  again_.insert(index);
}

}  // namespace tarn
