#include <cerrno>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/StringHelpers.h"
#include "update/GFilesThread.h"
#include "update/RunLog.h"

namespace tarn {
namespace {

bool IsDiskFull(const EInOutError& error) {
  return error.ErrorCode() == ENOSPC || error.ErrorCode() == EDQUOT;
}

}  // namespace

GFilesThread::PassResult GFilesThread::DownloadPending() {
  PassResult pass;
  if (PendingList.empty()) {
    StatusText = "";
    DetailText = "";
    return pass;
  }
  // The bar is full only once every queued file was handled.
  SetOverallMax(static_cast<std::int32_t>(PendingList.size()));
  for (std::size_t i = 0; i < PendingList.size(); ++i) {
    const EntryResult result = InstallEntry(PendingList[i]);
    if (result.Result == EntryResult::Status::Installed) {
      ++pass.Installed;
    } else if (result.Result == EntryResult::Status::DiskFull) {
      pass.StopReason = result.Reason;
      break;
    } else {
      pass.Failures.push_back(result.Reason);
      if (result.Result == EntryResult::Status::ServerLost) break;
    }
    SetOverallPosition(static_cast<std::int32_t>(i) + 1);
  }
  SetOverallPosition(0);
  StatusText = "";
  DetailText = "";
  if (pass.Installed == static_cast<int>(PendingList.size())) NotifyUpdated();
  return pass;
}

GFilesThread::EntryResult GFilesThread::InstallEntry(const PatchEntry& entry) {
  using Status = EntryResult::Status;
  const std::string local = BaseDir + entry.Path;
  StatusText = "Downloading..";
  DetailText = entry.Path;
  SetStatus();
  SetFileMax(entry.Size);
  try {
    const std::string directory = ExtractFilePath(local);
    if (!DirectoryExists(directory)) ForceDirectories(directory);
    const std::string url = BaseUrl + ReplaceAll(entry.Path, "\\", "/") + ".bz2";
    const auto fetched = DownloadToFile(url, local + ".bz2", true);
    if (!fetched) {
      LogLine("download failed: " + entry.Path + ": " + fetched.Reason);
      DeleteFile(local + ".bz2");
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
