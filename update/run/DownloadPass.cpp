#include "platform/os/Errors.h"
#include "support/RunLog.h"
#include "update/install/FetchAhead.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// How often the window hears of the bytes while the worker waits.
constexpr auto kWatchEvery = 50ms;

std::int32_t BarValue(std::uint64_t bytes) {
  // The bar's counter is 32 bits; a body past 2 GiB wraps it rather than
  // overflowing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes));
}

}  // namespace

GFilesThread::PassResult GFilesThread::DownloadPending() {
  PassResult pass;
  if (PendingList.empty()) {
    StatusText = "";
    DetailText = "";
    return pass;
  }
  // The visible bar follows the bytes, so that one large file fills it
  // smoothly; it is full only once every queued file was fetched.
  std::int64_t totalBytes = 0;
  for (const auto& entry : PendingList) totalBytes += entry.Size;
  TTransferMeter meter(totalBytes);
  SetTransferTotal(totalBytes);
  SetOverallMax(meter.BarMax());
  {
    // Dropped before the pass reports its end: nothing fetched ahead of a
    // failure is left behind.
    TFetchAhead ahead(PendingList, BaseDir, Mirrors, ListMirror);
    for (std::size_t i = 0; i < PendingList.size(); ++i) {
      const EntryResult result = InstallInTurn(ahead, i, meter);
      if (result.Result == EntryResult::Status::Installed) {
        ++pass.Installed;
      } else if (result.Result == EntryResult::Status::DiskFull) {
        pass.StopReason = result.Reason;
        break;
      } else {
        pass.Failures.push_back(result.Reason);
        if (result.Result == EntryResult::Status::ServerLost) break;
      }
      meter.FileBytes(ahead.Received());
      SetOverallPosition(meter.BarPosition());
    }
  }
  SetOverallPosition(0);
  StatusText = "";
  DetailText = "";
  if (pass.Installed == static_cast<int>(PendingList.size())) NotifyUpdated();
  return pass;
}

// Shows entry index while it is fetched and unpacked ahead, then puts it in
// place: each file only in its turn and only once verified.
EntryResult GFilesThread::InstallInTurn(TFetchAhead& ahead, std::size_t index,
                                        TTransferMeter& meter) {
  const PatchEntry& entry = PendingList[index];
  StatusText = "Downloading..";
  DetailText = entry.Path;
  SetStatus();
  SetFileMax(entry.Size);
  const auto progress = FollowEntry(ahead, index, TFetchAhead::Stage::Unpacking, meter);
  // Often unpacked ahead already; the player still sees the step.
  StatusText = "Extracting..";
  DetailText = entry.Path;
  SetStatus();
  if (progress.Reached == TFetchAhead::Stage::Unpacking) {
    SetFileMax(BarValue(progress.Size));
    FollowEntry(ahead, index, TFetchAhead::Stage::Done, meter);
  }
  auto prepared = ahead.Take(index);
  SetFilePosition(0);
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

// Publishes the entry's bytes, the pass's bar and the caption's speed until
// the entry reaches stage (or a later one).
TFetchAhead::Progress GFilesThread::FollowEntry(TFetchAhead& ahead, std::size_t index,
                                                TFetchAhead::Stage stage, TTransferMeter& meter) {
  const std::string& path = PendingList[index].Path;
  for (;;) {
    const auto progress = ahead.Watch(index, stage, kWatchEvery);
    meter.FileBytes(ahead.Received());
    SetOverallPosition(meter.BarPosition());
    if (progress.Reached >= stage) return progress;
    SetFilePosition(BarValue(progress.Position));
    if (progress.RetryIn.count() > 0) {
      const std::string waiting =
          path + " (retrying in " + std::to_string(progress.RetryIn.count()) + " s)";
      if (waiting != DetailText) {
        DetailText = waiting;
        SetStatus();
      }
    } else if (const auto caption = meter.CaptionDue()) {
      DetailText = path + "  " + *caption;
      SetStatus();
    }
  }
}

}  // namespace tarn
