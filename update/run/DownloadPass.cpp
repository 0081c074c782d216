#include "update/run/DownloadPass.h"

#include "platform/os/Errors.h"
#include "support/RunLog.h"
#include "update/install/FetchAhead.h"
#include "update/run/ArrivingFile.h"
#include "update/run/PatchPlan.h"
#include "update/run/TransferMeter.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// How often the window hears of the bytes while the worker waits.
constexpr auto kWatchEvery = 50ms;
constexpr const char* kDownloading = "Downloading..";
constexpr const char* kExtracting = "Extracting..";
constexpr const char* kPatching = "Patching..";

std::int32_t BarValue(std::uint64_t bytes) {
  // The bar's counter is 32 bits; a body past 2 GiB wraps it rather than
  // overflowing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes));
}

// What an entry is expected to download: its patch when it has one.
std::int64_t ExpectedBytes(const PatchEntry& entry, const EntryPatches& patches,
                           std::size_t index) {
  const DeltaPatch* patch = patches.For(index);
  return patch != nullptr ? static_cast<std::int64_t>(patch->Size) : entry.Size;
}

std::int64_t TotalBytes(const std::vector<PatchEntry>& queue, const EntryPatches& patches) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < queue.size(); ++i) total += ExpectedBytes(queue[i], patches, i);
  return total;
}

// One pass: the worker follows the entry whose turn it is and puts each in
// place itself, each file only in its turn and only once verified.
class TDownloadPass {
 public:
  TDownloadPass(GFilesThread& reports, const std::vector<PatchEntry>& queue, EntryPatches patches)
      : reports_(reports),
        queue_(queue),
        patches_(std::move(patches)),
        planned_(TotalBytes(queue, patches_)),
        meter_(planned_) {}

  PassResult Run(const PatchSource& source);

 private:
  EntryResult InstallInTurn(TFetchAhead& ahead, std::size_t index);
  TFetchAhead::Progress FollowDownload(TFetchAhead& ahead, std::size_t index);
  bool FollowUnpacking(TFetchAhead& ahead, std::size_t index, bool patch);
  TFetchAhead::Progress Watch(TFetchAhead& ahead, std::size_t index, TFetchAhead::Stage stage);
  EntryResult PutInPlace(TFetchAhead::Prepared prepared, const PatchEntry& entry);

  GFilesThread& reports_;
  const std::vector<PatchEntry>& queue_;
  const EntryPatches patches_;
  const std::int64_t planned_;  // the bytes of every queued file or its patch
  TTransferMeter meter_;
  TArrivingFile named_;
};

PassResult TDownloadPass::Run(const PatchSource& source) {
  PassResult pass;
  // The visible bar follows the bytes, so that one large file fills it
  // smoothly; it is full only once every queued file was fetched.
  reports_.SetTransferTotal(planned_);
  reports_.SetOverallMax(meter_.BarMax());
  {
    // Dropped before the pass reports its end: nothing fetched ahead of a
    // failure is left behind.
    TFetchAhead ahead(queue_, source.GameDir, source.Mirrors, source.ListMirror, {}, patches_);
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      const EntryResult result = InstallInTurn(ahead, i);
      if (result.Result == EntryResult::Status::Installed) {
        ++pass.Installed;
      } else if (result.Result == EntryResult::Status::DiskFull ||
                 result.Result == EntryResult::Status::Oversized) {
        pass.StopReason = result.Reason;
        break;
      } else {
        pass.Failures.push_back(result.Reason);
        if (result.Result == EntryResult::Status::ServerLost) break;
      }
      meter_.FileBytes(ahead.Received());
      reports_.SetOverallPosition(meter_.BarPosition());
    }
  }
  reports_.SetOverallPosition(0);
  return pass;
}

EntryResult TDownloadPass::InstallInTurn(TFetchAhead& ahead, std::size_t index) {
  const PatchEntry& entry = queue_[index];
  reports_.SetStatusAndFileMax(
      kDownloading, entry.Path,
      BarValue(static_cast<std::uint64_t>(ExpectedBytes(entry, patches_, index))));
  for (;;) {
    const auto progress = FollowDownload(ahead, index);
    // A file whose download failed is never shown as unpacked. One unpacked
    // ahead already still shows the step.
    if (!progress.Arrived) break;
    const char* step = progress.Patch ? kPatching : kExtracting;
    if (progress.Reached == TFetchAhead::Stage::Done) {
      reports_.SetStatus(step, entry.Path);
      break;
    }
    reports_.SetStatusAndFileMax(step, entry.Path, BarValue(progress.Size));
    if (FollowUnpacking(ahead, index, progress.Patch)) break;
    // Back to fetching: its patch could not be used and the whole copy
    // comes (or it gave way to an earlier file and starts again).
    reports_.SetStatusAndFileMax(kDownloading, entry.Path, entry.Size);
  }
  auto prepared = ahead.Take(index);
  reports_.SetFilePosition(0);
  return PutInPlace(std::move(prepared), entry);
}

EntryResult TDownloadPass::PutInPlace(TFetchAhead::Prepared prepared, const PatchEntry& entry) {
  if (prepared.Result.Result != EntryResult::Status::Installed) return prepared.Result;
  try {
    prepared.File->Commit();
    LogLine("installed " + entry.Path);
    return prepared.Result;
  } catch (const EInOutError& error) {
    LogLine("not installed: " + entry.Path + ": " + error.Message());
    if (error.DiskFull()) return {EntryResult::Status::DiskFull, "disk full: " + entry.Path};
    return {EntryResult::Status::Failed, "cannot write " + entry.Path};
  }
}

// Where entry index stands after a short wait, with the pass's bytes on the
// bar.
TFetchAhead::Progress TDownloadPass::Watch(TFetchAhead& ahead, std::size_t index,
                                           TFetchAhead::Stage stage) {
  const auto progress = ahead.Watch(index, stage, kWatchEvery);
  if (const std::int64_t total = planned_ + ahead.Unplanned(); total != meter_.TotalBytes()) {
    meter_.SetTotal(total);
    reports_.SetTransferTotal(total);
    reports_.SetOverallMax(meter_.BarMax());
  }
  meter_.FileBytes(ahead.Received());
  reports_.SetOverallPosition(meter_.BarPosition());
  return progress;
}

// Until the entry's body is in or it is done: the speed and time left, and
// a file that is arriving, in the captions; a wait before a retry of the
// entry itself in the detail.
TFetchAhead::Progress TDownloadPass::FollowDownload(TFetchAhead& ahead, std::size_t index) {
  const std::string& path = queue_[index].Path;
  for (;;) {
    const auto progress = Watch(ahead, index, TFetchAhead::Stage::Unpacking);
    if (progress.Arrived || progress.Reached == TFetchAhead::Stage::Done) return progress;
    reports_.SetFilePosition(BarValue(progress.Position));
    if (progress.RetryIn.count() > 0) {
      const std::string waiting =
          path + " (retrying in " + std::to_string(progress.RetryIn.count()) + " s)";
      if (waiting != reports_.DetailText) reports_.SetStatus(kDownloading, waiting);
    } else if (const auto speed = meter_.CaptionDue()) {
      const std::size_t named = named_.Pick(index, ahead.Arriving());
      reports_.SetStatus(std::string(kDownloading) + "  " + *speed, queue_[named].Path);
    }
  }
}

// Until the entry is done, its compressed bytes (or its patch's) consumed
// on the file bar once its unpacking began. False when it went back to
// fetching: its patch could not be used, or it starts again.
bool TDownloadPass::FollowUnpacking(TFetchAhead& ahead, std::size_t index, bool patch) {
  for (;;) {
    const auto progress = Watch(ahead, index, TFetchAhead::Stage::Done);
    if (progress.Reached == TFetchAhead::Stage::Done) return true;
    if (!progress.Arrived || progress.Patch != patch) return false;
    if (progress.Reached == TFetchAhead::Stage::Unpacking) {
      reports_.SetFilePosition(BarValue(progress.Position));
    }
  }
}

}  // namespace

PassResult DownloadPending(GFilesThread& reports, const std::vector<PatchEntry>& queue,
                           const std::vector<std::optional<DeltaPatch>>& patches,
                           const PatchSource& source) {
  if (queue.empty()) return {};
  return TDownloadPass(reports, queue, {patches, PatchApplier()}).Run(source);
}

}  // namespace tarn
