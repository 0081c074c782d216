#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/Md5.h"
#include "support/RunLog.h"
#include "support/RunProgram.h"
#include "support/StringHelpers.h"
#include "support/UpdateScript.h"
#include "update/bzip2/BZip2Stream.h"
#include "update/fetch/FetchFile.h"
#include "update/install/Leftovers.h"
#include "update/install/LocalDigests.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

constexpr const char* kListName = "files.lst";
// Far beyond any real list; a small hostile one can unpack to gigabytes.
constexpr std::uint64_t kMaxListSize = 64 * 1024 * 1024;

// The player's words for an error that ended the run.
std::string ReasonFor(const std::exception& error) {
  if (const auto* failed = dynamic_cast<const ERunFailed*>(&error)) return failed->Reason();
  if (dynamic_cast<const EDamagedList*>(&error) != nullptr) return "patch list damaged";
  if (const auto* io = dynamic_cast<const EInOutError*>(&error)) {
    return io->DiskFull() ? "disk full" : "cannot write to the game folder";
  }
  return "unexpected error";
}

std::string JoinReasons(const std::vector<std::string>& reasons) {
  std::string joined;
  for (const auto& reason : reasons) joined += (joined.empty() ? "" : "; ") + reason;
  return joined;
}

// Each address ends in "/"; none at all is "/", whose downloads cannot be
// opened.
std::vector<std::string> SplitAddresses(const std::string& patchUrl) {
  std::vector<std::string> addresses;
  std::istringstream words(patchUrl);
  for (std::string address; words >> address;) {
    if (address.back() != '/') address += '/';
    addresses.push_back(address);
  }
  if (addresses.empty()) addresses.emplace_back("/");
  return addresses;
}

}  // namespace

DownloadOutcome GFilesThread::FetchFromMirrors(const std::string& relative,
                                               const std::string& target) {
  DownloadOutcome outcome =
      tarn::FetchFromMirrors(Mirrors, ListMirror, relative, target, ShowingObserver(true));
  SetFilePosition(0);
  return outcome;
}

void GFilesThread::Run() {
  RunOutcome outcome;
  try {
    BaseDir = GetCurrentDir() + "\\";
    HideIdleControls();
    StatusText = "Looking for Updates..";
    SetStatus();
    std::string addresses;
    for (const auto& address : SplitAddresses(BaseUrl)) {
      addresses += (addresses.empty() ? "" : " ") + WithoutCredentials(address);
    }
    LogLine("run started: game directory " + BaseDir + ", patch address " + addresses +
            (ForceFullCheck ? ", forced" : ", normal"));
    outcome = UpdateFromServer();
  } catch (const std::exception& error) {
    LogLine(std::string("run failed: ") + error.what());
    outcome = RunOutcome::Failure(ReasonFor(error));
  } catch (...) {
    LogLine("run failed: unknown error");
    outcome = RunOutcome::Failure("unexpected error");
  }
  FinishRun(outcome);
}

void GFilesThread::FinishRun(const RunOutcome& outcome) {
  PendingList.clear();
  for (const std::string& name :
       {std::string(kListName), std::string(kListName) + ".bz2", std::string(kListSignatureName)}) {
    DeleteFile(BaseDir + name);
  }
  if (outcome.Result == RunOutcome::Kind::Failed) {
    StatusText = "Update Failed";
    DetailText = outcome.Reason;
    SetStatus();
    NotifyFailed(outcome.Reason);
  } else {
    StatusText = "";
    DetailText = "";
    SetStatus();
  }
  LogLine(ResultLine(outcome));
  ShowIdleControls();
  RunFinished(outcome);
}

PatchList GFilesThread::FetchList() {
  const std::string listPath = BaseDir + kListName;
  const std::string signaturePath = BaseDir + std::string(kListSignatureName);
  // Whatever a killed run left of the list goes first: it is never read.
  DeleteFile(listPath);
  DeleteFile(signaturePath);
  const auto key = PinnedKey();
  // The first address that answers with the list serves this run.
  DownloadOutcome fetched;
  bool anyAnswered = false;
  for (ListMirror = 0; ListMirror < Mirrors.size(); ++ListMirror) {
    fetched = DownloadToFile(Mirrors[ListMirror] + kListName + ".bz2", listPath + ".bz2", true);
    if (fetched) break;
    LogLine("patch list not fetched from " + WithoutCredentials(Mirrors[ListMirror]) + ": " +
            fetched.Reason);
    DeleteFile(listPath + ".bz2");
    anyAnswered |= fetched.Result == DownloadOutcome::Kind::Permanent;
  }
  if (!fetched) {
    throw ERunFailed(anyAnswered ? "patch list not found on the server"
                                 : "patch server unreachable");
  }
  if (key) FetchSignature(signaturePath);
  StatusText = "";
  DetailText = "";
  SetStatus();
  try {
    ExtractFile(listPath + ".bz2", listPath, ContentCheck{{}, {}, kMaxListSize});
  } catch (const std::exception& error) {
    LogLine(std::string("patch list not unpacked: ") + error.what());
    throw ERunFailed("patch list damaged");
  }
  if (key) CheckSignature(*key, listPath, signaturePath);
  PatchList list = ReadPatchList(listPath);
  if (key) AcceptSignedList(listPath, list);
  LogLine("patch list Rev " + std::to_string(list.Rev));
  return list;
}

RunOutcome GFilesThread::UpdateFromServer() {
  Mirrors = SplitAddresses(BaseUrl);
  if (Mirrors.size() == 1) BaseUrl = Mirrors.front();
  const PatchList list = FetchList();
  RemoveLeftovers(BaseDir, list);

  std::vector<std::string> failures;
  PendingList.clear();
  SelfEntry = list.Self;
  if (SelfEntry) {
    if (auto failure = UpdateSelf()) failures.push_back(*failure);
  }
  CheckSection(list.Critical);
  if (ForceFullCheck || list.Rev > 0) CheckSection(list.Normal);
  const PassResult pass = DownloadPending();
  const auto queued = PendingList.size();
  const auto notUpdated = queued - static_cast<std::size_t>(pass.Installed);
  if (!pass.StopReason.empty()) {
    failures.push_back(pass.StopReason);
  } else if (notUpdated == 1 && pass.Failures.size() == 1) {
    failures.push_back(pass.Failures.front());
  } else if (notUpdated > 0) {
    failures.push_back(std::to_string(notUpdated) + " of " + std::to_string(queued) +
                       " files could not be updated");
  }
  if (!failures.empty()) return RunOutcome::Failure(JoinReasons(failures));
  if (pass.Installed == 0) return {};
  return {RunOutcome::Kind::Updated, pass.Installed, {}};
}

void GFilesThread::CheckSection(const std::vector<PatchEntry>& entries) {
  if (entries.empty()) return;
  StatusText = "Checking files..";
  SetStatus();
  SetOverallMax(static_cast<std::int32_t>(entries.size()) - 1);
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const auto& entry : entries) paths.push_back(BaseDir + entry.Path);
  TLocalDigests local(std::move(paths));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SetOverallPosition(static_cast<std::int32_t>(i));
    const PatchEntry& entry = entries[i];
    StatusText = "Checking..";
    DetailText = " " + entry.Path;
    SetStatus();
    const auto found = local.Get(i);
    if (!found.Exists || !SameDigest(found.Md5, entry.Digest)) {
      LogLine("queued " + entry.Path);
      PendingList.push_back(entry);
    }
  }
  SetOverallPosition(0);
  StatusText = "";
  DetailText = "";
  SetStatus();
}

}  // namespace tarn
