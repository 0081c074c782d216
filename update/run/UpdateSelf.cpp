#include "update/run/UpdateSelf.h"

#include <cerrno>
#include <chrono>

#include "platform/os/DiskSync.h"
#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/TimedProcess.h"
#include "platform/os/UpdateScript.h"
#include "support/CreatedFiles.h"
#include "support/Md5.h"
#include "support/RunLog.h"
#include "support/RunProgram.h"
#include "support/StateDirectory.h"
#include "support/UrlPath.h"
#include "update/list/PatchList.h"
#include "update/run/RefusedBuild.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRefused = "launcher update refused";
constexpr const char* kFailed = "launcher update failed";
constexpr const char* kSelfTestArgument = "--self-test";
constexpr auto kSelfTestLimit = 10s;

// Why the script could not do its job with this name in this folder, if so.
std::optional<std::string> ScriptProblem(const std::string& gameDir, const std::string& name) {
  if (!IsSafeScriptName(name) || name == "." || name == "..") {
    return "the launcher's name \"" + name + "\" cannot be used by Update.bat";
  }
  if (DirectoryExists(gameDir + name)) return "the launcher's name \"" + name + "\" is a folder";
  if (!IsScriptableFolder(gameDir)) return "Update.bat cannot name the folder " + gameDir;
  return std::nullopt;
}

std::string NotStarting(const std::string& reason) {
  return std::string(kRefused) + ": the new build does not start (" + reason + ")";
}

// A start that the machine refused (no memory, no process or descriptor to
// spare, an environment too large) says nothing about the build.
bool MachineAtFault(const TProcessEnd& end) {
  if (end.Result != TProcessEnd::Kind::NotStarted) return false;
  for (const int code : {EAGAIN, ENOMEM, E2BIG, EMFILE, ENFILE}) {
    if (end.Code == code) return true;
  }
  return false;
}

// Runs the verified build in its test mode; nothing when it passed, else
// why not in the player's words.
std::optional<std::string> SelfTest(const std::string& build, const TRefusedBuild& refused,
                                    const std::string& digest) {
  const TProcessEnd end =
      RunWithTimeLimit(ToNativePath(build), {kSelfTestArgument}, kSelfTestLimit);
  if (end.Result == TProcessEnd::Kind::Exited && end.Code == 0) {
    LogLine("launcher update: the new build passed its self-test");
    return std::nullopt;
  }
  const std::string reason = DescribeEnd(end, kSelfTestLimit);
  LogLine("launcher update: the new build failed its self-test: " + reason +
          (end.Errors.empty() ? "" : ": " + end.Errors));
  if (MachineAtFault(end)) return kFailed;
  refused.Remember(digest, reason);
  return NotStarting(reason);
}

// The build in place of the script's: durable before the script may swap it in.
void HandOver(const std::string& gameDir, const std::string& name) {
  SyncToDisk(gameDir + name + ".New");
  WriteUpdateScript(name);
  try {
    SyncToDisk(gameDir);
  } catch (const EInOutError& error) {
    // Some file systems cannot flush a folder; the build itself is on disk.
    LogLine("launcher update: the game folder was not flushed: " + error.Message());
  }
  RunProgram(gameDir + "Update.bat");
  LogLine("launcher update: Update.bat started");
}

}  // namespace

SelfUpdate UpdateSelf(GFilesThread& reports, const std::string& selfLine, const ListSha256& strong,
                      const PatchSource& source, bool startedByUpdateScript) {
  EntryFields self;
  try {
    self = SplitEntryLine(selfLine);
  } catch (const EDamagedEntry& error) {
    LogLine(std::string(kRefused) + ": " + error.Message());
    return SelfUpdate::Failure(kRefused);
  }
  if (const auto problem = ScriptProblem(source.GameDir, self.Path)) {
    LogLine(std::string(kRefused) + ": " + *problem);
    return SelfUpdate::Failure(kRefused);
  }
  const std::string local = source.GameDir + self.Path;
  if (SameDigest(DigestToHex(DigestFile(local)), self.Digest)) return {};
  if (startedByUpdateScript) {
    // The build just put in place is still not the listed one: replacing it
    // again would only restart the launcher for ever.
    LogLine(std::string(kFailed) +
            ": the launcher started by Update.bat still differs from the list");
    return SelfUpdate::Failure(kFailed);
  }
  // The size is read only now: a launcher that matches never needs it.
  std::int32_t size = 0;
  try {
    size = ReadEntrySize(self);
  } catch (const EDamagedEntry& error) {
    LogLine(std::string(kRefused) + ": " + error.Message());
    return SelfUpdate::Failure(kRefused);
  }
  const TRefusedBuild refused(LauncherStateDirectory(), source.GameDir);
  if (const auto reason = refused.Reason(self.Digest)) {
    LogLine("launcher update: not fetched, the listed build did not start before");
    return SelfUpdate::Failure(NotStarting(*reason));
  }
  LogLine("launcher update: fetching " + self.Path);
  const auto sha256 = strong.find(self.Path);
  FetchTerms terms;
  terms.Bound = BodyBound{static_cast<std::uint64_t>(std::max(size, 0)), sha256 != strong.end()};
  const auto fetched = reports.DownloadFromMirrors(
      source.Mirrors, source.ListMirror, EncodeUrlPath(self.Path) + ".bz2", local + ".bz2", terms);
  if (!fetched) {
    LogLine(std::string(kFailed) + ": " + fetched.Reason);
    DeleteFile(local + ".bz2");
    if (fetched.Result == DownloadOutcome::Kind::Oversized) {
      return SelfUpdate::Failure("download larger than listed: " + self.Path);
    }
    return SelfUpdate::Failure(kFailed);
  }
  try {
    NoteCreating(ToNativePath(local + ".New"));
    reports.ExtractFile(
        local + ".bz2", local + ".New",
        ContentCheck{self.Digest, sha256 == strong.end() ? std::string() : sha256->second, 0});
    if (auto failure = SelfTest(local + ".New", refused, self.Digest)) {
      DeleteFile(local + ".New");
      return SelfUpdate::Failure(*failure);
    }
    HandOver(source.GameDir, self.Path);
    return {SelfUpdate::Kind::Replacing, {}};
  } catch (const std::exception& error) {
    // No half-prepared replacement is left for a later script to pick up.
    LogLine(std::string(kFailed) + ": " + error.what());
    DeleteFile(local + ".New");
    DeleteFile(local + ".bz2");
    DeleteFile(source.GameDir + "Update.bat");
    return SelfUpdate::Failure(kFailed);
  }
}

}  // namespace tarn
