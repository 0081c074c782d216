/*
 * Carries out one update run from the opening of the log to the final report to the window.
 * Execute wraps UpdateFromServer so that an exception from any step becomes a failed outcome, and
 * Finish then cleans up and reports however the run ended. Inside, the steps feed each other in
 * order: the list is fetched and accepted, the launcher is handled, the listed blocks are
 * compared, and the queued files are planned and downloaded. Problems with single files are
 * collected rather than thrown, and Outcome turns them into one result.
 */
#include "update/run/UpdateRun.h"

#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"
#include "support/RunLog.h"
#include "support/StringHelpers.h"
#include "update/install/Leftovers.h"
#include "update/list/PatchList.h"
#include "update/run/CheckPass.h"
#include "update/run/DownloadPass.h"
#include "update/run/ListFetch.h"
#include "update/run/PatchPlan.h"
#include "update/run/SignedList.h"
#include "update/run/UpdateSelf.h"

namespace tarn {
namespace {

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

// Each address ends in "/".
std::vector<std::string> SplitAddresses(const std::string& patchUrl) {
  std::vector<std::string> addresses;
  std::istringstream words(patchUrl);
  for (std::string address; words >> address;) {
    if (address.back() != '/') address += '/';
    addresses.push_back(address);
  }
  return addresses;
}

// Execute logs the addresses before the empty case is rejected, hence the "none".
std::string ForTheLog(const std::vector<std::string>& addresses) {
  std::string text;
  for (const auto& address : addresses)
    text += (text.empty() ? "" : " ") + WithoutCredentials(address);
  return text.empty() ? "none" : text;
}

// The self entry's name, for the sweep of left-overs; nothing for a line
// that cannot be used.
std::optional<std::string> SelfName(const std::optional<std::string>& line) {
  if (!line) return std::nullopt;
  const auto fields = SplitFields(*line, "|");
  // The name is the third field, so a line such as "a|b" has none to give.
  if (fields.size() < 3) return std::nullopt;
  return fields[2];
}

// Adds the second block's findings behind the first's, so the critical files stay ahead in the
// queue.
void Append(CheckResult& found, CheckResult more) {
  found.Queued.insert(found.Queued.end(), std::make_move_iterator(more.Queued.begin()),
                      std::make_move_iterator(more.Queued.end()));
  found.LocalMd5.insert(found.LocalMd5.end(), std::make_move_iterator(more.LocalMd5.begin()),
                        std::make_move_iterator(more.LocalMd5.end()));
  found.Failures.insert(found.Failures.end(), more.Failures.begin(), more.Failures.end());
}

// How the run ended, from what each step found: one reason for a single
// file that was not updated, a count for several.
RunOutcome Outcome(std::vector<std::string> failures, const CheckResult& found,
                   const PassResult& pass) {
  // Files that failed during the check were never queued, so both groups make up the total. With 5
  // queued, 1 failed check and 4 installed, wanted is 6 and the message reads "2 of 6 files could
  // not be updated". The subtraction is unsigned and relies on Installed never exceeding wanted.
  const auto wanted = found.Queued.size() + found.Failures.size();
  const auto notUpdated = wanted - static_cast<std::size_t>(pass.Installed);
  std::vector<std::string> fileFailures = found.Failures;
  fileFailures.insert(fileFailures.end(), pass.Failures.begin(), pass.Failures.end());
  // A reason that stopped the whole pass replaces the per-file reason or count.
  if (!pass.StopReason.empty()) {
    failures.push_back(pass.StopReason);
  } else if (notUpdated == 1 && fileFailures.size() == 1) {
    failures.push_back(fileFailures.front());
  } else if (notUpdated > 0) {
    failures.push_back(std::to_string(notUpdated) + " of " + std::to_string(wanted) +
                       " files could not be updated");
  }
  // A failed launcher update is already in failures, so it fails the run even when every file was
  // installed.
  if (!failures.empty()) return RunOutcome::Failure(JoinReasons(failures));
  if (pass.Installed == 0) return {};
  return {RunOutcome::Kind::Updated, pass.Installed, {}, false};
}

}  // namespace

UpdateRun::UpdateRun(RunSettings settings, GFilesThread& reports)
    : settings_(std::move(settings)), reports_(reports) {}

RunOutcome UpdateRun::Execute() {
  StartRunLog();
  RunOutcome outcome;
  try {
    BeginCreatedFiles(ToNativePath(settings_.GameDir));
    reports_.HideIdleControls();
    reports_.SetStatus("Looking for Updates..", reports_.DetailText);
    LogLine("run started: game directory " + ToNativePath(settings_.GameDir).string() +
            ", patch address " + ForTheLog(SplitAddresses(settings_.PatchUrl)) +
            (settings_.ForceFullCheck ? ", forced" : ", normal"));
    outcome = UpdateFromServer();
  } catch (const std::exception& error) {
    LogLine(std::string("run failed: ") + error.what());
    outcome = RunOutcome::Failure(ReasonFor(error));
  } catch (...) {
    LogLine("run failed: unknown error");
    outcome = RunOutcome::Failure("unexpected error");
  }
  // Outside the try block, so a failed run gets its cleanup and its result line too.
  Finish(outcome);
  return outcome;
}

RunOutcome UpdateRun::UpdateFromServer() {
  const std::vector<std::string> mirrors = SplitAddresses(settings_.PatchUrl);
  if (mirrors.empty()) throw ERunFailed("no PatchUrl in options.ini");
  // Read before anything is fetched: an unusable key ends the run without contacting a mirror.
  const auto key = PinnedKey(settings_);
  const ServedList served = FetchPatchList(reports_, settings_.GameDir, mirrors, key);
  const PatchSource source{settings_.GameDir, mirrors, served.Mirror};
  TPatchList list(served.Path);
  const std::int32_t rev = list.Rev();
  const ListSha256 strong = key ? AcceptSignedList(*key, served.Path, settings_) : ListSha256{};
  LogLine("patch list Rev " + std::to_string(rev));
  const auto self = list.SelfLine();
  const std::vector<std::string> listed = list.ListedPaths();
  RemoveLeftovers(listed, SelfName(self));
  const TDownloadClashes clashes(listed);

  std::vector<std::string> failures;
  SelfUpdate selfUpdate;
  if (self) {
    selfUpdate = UpdateSelf(reports_, *self, strong, source, settings_.StartedByUpdateScript);
    // Only noted: the game files are still checked and downloaded when the launcher could not be
    // replaced.
    if (selfUpdate.Result == SelfUpdate::Kind::Failed) failures.push_back(selfUpdate.Reason);
  }
  CheckResult found =
      CheckSection(reports_, settings_.GameDir, list.FilesLines(kCriticalBlock), strong, clashes);
  // With Rev 0 and no forced check, only the critical block is compared.
  if (settings_.ForceFullCheck || rev > 0) {
    Append(found, CheckSection(reports_, settings_.GameDir, list.FilesLines(kNormalBlock), strong,
                               clashes));
  }
  // The plan holds one slot per queued entry, so found.Queued must be complete by now and stay
  // unchanged until the download.
  const auto patches = PlanPatches(list, found, key.has_value());
  const PassResult pass = DownloadPending(reports_, found.Queued, patches, source);
  RunOutcome outcome = Outcome(std::move(failures), found, pass);
  // Set apart from the result, since a run can fail on some files and still have started the
  // launcher's replacement.
  outcome.LauncherReplaced = selfUpdate.Result == SelfUpdate::Kind::Replacing;
  return outcome;
}

// One balloon per run, the one that tells how it ended.
void UpdateRun::Finish(const RunOutcome& outcome) {
  for (const std::string& name :
       {std::string(kListName), std::string(kListName) + ".bz2", std::string(kListSignatureName)}) {
    DeleteFile(settings_.GameDir + name);
  }
  if (outcome.Result == RunOutcome::Kind::Failed) {
    reports_.SetStatus("Update Failed", outcome.Reason);
    reports_.NotifyFailed(outcome.Reason);
  } else {
    if (outcome.Result == RunOutcome::Kind::Updated) reports_.NotifyUpdated();
    reports_.SetStatus("", "");
  }
  // The created-files record and the log are closed before the idle controls return, and
  // RunFinished stays the last call.
  EndCreatedFiles();
  EndRunLog(ResultLine(outcome));
  reports_.ShowIdleControls();
  reports_.RunFinished(outcome);
}

}  // namespace tarn
