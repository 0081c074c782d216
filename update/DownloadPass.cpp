#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/UrlPath.h"
#include "update/GFilesThread.h"
#include "update/RunLog.h"

namespace tarn {
namespace {

bool IsDiskFull(const EInOutError& error) {
  return error.ErrorCode() == ENOSPC || error.ErrorCode() == EDQUOT;
}

// The pass's meter sees the bytes of one download, and only while it runs.
class MeterScope {
 public:
  MeterScope(TTransferMeter*& slot, TTransferMeter& meter) : slot_(slot) { slot_ = &meter; }
  ~MeterScope() { slot_ = nullptr; }
  MeterScope(const MeterScope&) = delete;
  MeterScope& operator=(const MeterScope&) = delete;

 private:
  TTransferMeter*& slot_;
};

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
  SetOverallMax(meter.BarMax());
  for (std::size_t i = 0; i < PendingList.size(); ++i) {
    const EntryResult result = InstallEntry(PendingList[i], meter);
    if (result.Result == EntryResult::Status::Installed) {
      ++pass.Installed;
    } else if (result.Result == EntryResult::Status::DiskFull) {
      pass.StopReason = result.Reason;
      break;
    } else {
      pass.Failures.push_back(result.Reason);
      if (result.Result == EntryResult::Status::ServerLost) break;
    }
    SetOverallPosition(meter.BarPosition());
  }
  SetOverallPosition(0);
  StatusText = "";
  DetailText = "";
  if (pass.Installed == static_cast<int>(PendingList.size())) NotifyUpdated();
  return pass;
}

GFilesThread::EntryResult GFilesThread::InstallEntry(const PatchEntry& entry,
                                                     TTransferMeter& meter) {
  using Status = EntryResult::Status;
  const std::string local = BaseDir + entry.Path;
  StatusText = "Downloading..";
  DetailText = entry.Path;
  SetStatus();
  SetFileMax(entry.Size);
  try {
    const std::string directory = ExtractFilePath(local);
    if (!DirectoryExists(directory)) ForceDirectories(directory);
    const std::string relative = EncodeUrlPath(entry.Path) + ".bz2";
    const auto fetched = [&] {
      const MeterScope metering(meter_, meter);
      return FetchFromMirrors(relative, local + ".bz2");
    }();
    meter.FileDone(fetched ? entry.Size : 0);
    if (!fetched) {
      LogLine("download failed: " + entry.Path + ": " + fetched.Reason);
      // A server that stopped answering is not asked for the rest.
      return {
          fetched.Result == DownloadOutcome::Kind::Permanent ? Status::Failed : Status::ServerLost,
          "download failed: " + entry.Path};
    }
    StatusText = "Extracting..";
    DetailText = entry.Path;
    SetStatus();
    ExtractFile(local + ".bz2", local, ContentCheck{entry.Digest, entry.Sha256, 0});
    LogLine("installed " + entry.Path);
    return {Status::Installed, {}};
  } catch (const EInOutError& error) {
    LogLine("not installed: " + entry.Path + ": " + error.Message());
    DeleteFile(local + ".bz2");
    if (IsDiskFull(error)) return {Status::DiskFull, "disk full: " + entry.Path};
    return {Status::Failed, "cannot write " + entry.Path};
  } catch (const Exception& error) {
    // Damaged or wrong data: the old file stays and the next run tries again.
    LogLine("not installed: " + entry.Path + ": " + error.Message());
    DeleteFile(local + ".bz2");
    return {Status::Failed, "damaged download: " + entry.Path};
  }
}

}  // namespace tarn
