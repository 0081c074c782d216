#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"
#include "support/Md5.h"
#include "support/RunLog.h"
#include "support/RunProgram.h"
#include "support/UpdateScript.h"
#include "support/UrlPath.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

constexpr const char* kRefused = "launcher update refused";
constexpr const char* kFailed = "launcher update failed";

// Why the script could not do its job with this name in this folder, if so.
std::optional<std::string> ScriptProblem(const std::string& baseDir, const std::string& name) {
  if (!IsSafeScriptName(name) || name == "." || name == "..") {
    return "the launcher's name \"" + name + "\" cannot be used by Update.bat";
  }
  if (DirectoryExists(baseDir + name)) return "the launcher's name \"" + name + "\" is a folder";
  if (!IsScriptableFolder(baseDir)) return "Update.bat cannot name the folder " + baseDir;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> GFilesThread::UpdateSelf() {
  const PatchEntry& self = *SelfEntry;
  if (const auto problem = ScriptProblem(BaseDir, self.Path)) {
    LogLine(std::string(kRefused) + ": " + *problem);
    return kRefused;
  }
  const std::string local = BaseDir + self.Path;
  if (SameDigest(DigestToHex(DigestFile(local)), self.Digest)) return std::nullopt;
  if (StartedByUpdateScript) {
    // The build just put in place is still not the listed one: replacing it
    // again would only restart the launcher for ever.
    LogLine(std::string(kFailed) +
            ": the launcher started by Update.bat still differs from the list");
    return kFailed;
  }
  LogLine("launcher update: fetching " + self.Path);
  const auto fetched = FetchFromMirrors(EncodeUrlPath(self.Path) + ".bz2", local + ".bz2");
  if (!fetched) {
    LogLine(std::string(kFailed) + ": " + fetched.Reason);
    DeleteFile(local + ".bz2");
    return kFailed;
  }
  try {
    NoteCreating(ToNativePath(local + ".New"));
    ExtractFile(local + ".bz2", local + ".New", ContentCheck{self.Digest, self.Sha256, 0});
    WriteUpdateScript(self.Path);
    RunProgram(BaseDir + "Update.bat");
    LogLine("launcher update: Update.bat started");
    return std::nullopt;
  } catch (const std::exception& error) {
    // No half-prepared replacement is left for a later script to pick up.
    LogLine(std::string(kFailed) + ": " + error.what());
    DeleteFile(local + ".New");
    DeleteFile(local + ".bz2");
    return kFailed;
  }
}

}  // namespace tarn
