/*
 * Carries out one update run: it fetches a packed file list, compares local digests with it, then
 * downloads what differs and hands it to ExtractFile. Run frames the steps and shows the idle
 * controls again on both the normal and the failing path. UpdateFromServer reads the list, lets
 * UpdateSelf handle the "self" entry, and has CheckSection queue differing lines in PendingList
 * for DownloadPending. StatusText and DetailText are shared by all steps: they are filled first,
 * and SetStatus then shows them.
 */
#include <string>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/Md5.h"
#include "support/RunProgram.h"
#include "support/StrToInt.h"
#include "support/StringHelpers.h"
#include "support/UpdateScript.h"
#include "update/EntryPath.h"
#include "update/GFilesThread.h"
#include "update/ListFile.h"

namespace tarn {
namespace {

constexpr const char* kListName = "files.lst";

struct PatchEntry {
  std::string path;
  std::string digest;
  std::string size;
};

// Fields are counted from the right: size, digest, path. A line with fewer
// than three non-empty fields, or a path that could reach outside the game
// directory, ends the run.
PatchEntry ParseEntry(const std::string& line) {
  // SplitFields gives the last field first: "a.dll|D|120" yields "120", "D", "a.dll", so the path
  // is fields[2].
  const auto fields = SplitFields(line, "|");
  if (fields.size() < 3) throw Exception("Malformed patch list line: " + line);
  PatchEntry entry{fields[2], fields[1], fields[0]};
  if (!IsSafeEntryPath(entry.path)) throw Exception("Unsafe path in patch list: " + entry.path);
  return entry;
}

std::string LocalDigest(const std::string& path) { return DigestToHex(DigestFile(path)); }

}  // namespace

void GFilesThread::Run() {
  try {
    // The trailing backslash lets the other steps append a name or relative path directly.
    BaseDir = GetCurrentDir() + "\\";
    HideIdleControls();
    StatusText = "Looking for Updates..";
    SetStatus();
    UpdateFromServer();
  } catch (...) {
    // A run that ends early must still give the player the Play button back.
    StatusText = "Update Failed";
    DetailText = "";
    SetStatus();
    // An exception raised while the list is being worked through skips the deletion at the end of
    // UpdateFromServer, so the list is removed here.
    DeleteFile(BaseDir + kListName);
    ShowIdleControls();
    return;
  }
  StatusText = "";
  DetailText = "";
  DeleteFile(BaseDir + kListName);
  SetStatus();
  ShowIdleControls();
}

void GFilesThread::UpdateFromServer() {
  // Names are appended to BaseUrl as they are, so it must end in a slash. The empty test comes
  // first because back() on an empty string is undefined.
  if (BaseUrl.empty() || BaseUrl.back() != '/') BaseUrl += '/';
  const std::string listPath = BaseDir + kListName;
  if (!DownloadToFile(BaseUrl + kListName + ".bz2", listPath + ".bz2", true)) return;

  StatusText = "";
  DetailText = "";
  SetStatus();
  try {
    ExtractFile(listPath + ".bz2", listPath);
  } catch (...) {
    StatusText = "Update Failed";
    DetailText = "";
    SetStatus();
    // Removing whatever was written makes the existence test below end the run after a failed
    // extraction.
    DeleteFile(listPath);
  }
  if (!FileExists(listPath)) return;

  PendingList.clear();
  {
    // The inner scope destroys list before the file it was opened on is deleted below.
    TListFile list(listPath);
    const std::int32_t rev = StrToInt(list.ReadValue("settings", "Rev"));
    SelfEntry = list.ReadSection("self").front();
    if (SelfEntry != "FAIL") UpdateSelf();
    CheckSection(list.ReadSection("files_critical"));
    // With Rev at 0 only "files_critical" is compared, unless ForceFullCheck asks for both
    // sections.
    if (ForceFullCheck || rev > 0) CheckSection(list.ReadSection("files_normal"));
    DownloadPending();
  }
  PendingList.clear();
  DeleteFile(listPath);
}

void GFilesThread::CheckSection(const std::vector<std::string>& lines) {
  if (lines.empty() || lines.front() == "FAIL") return;
  StatusText = "Checking files..";
  SetStatus();
  ProgressTarget = 1;
  // The maximum is the last index, not the count: five lines give positions 0 to 4, and the bar is
  // full when the last file is being checked.
  ProgressValue = static_cast<std::int32_t>(lines.size()) - 1;
  SetOverallMax();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ProgressValue = static_cast<std::int32_t>(i);
    SetOverallPosition();
    const PatchEntry entry = ParseEntry(lines[i]);
    const std::string local = BaseDir + entry.path;
    StatusText = "Checking..";
    DetailText = " " + entry.path;
    SetStatus();
    // The existence test comes first, so a missing file is queued without an attempt to digest it.
    if (!FileExists(local) || LocalDigest(local) != entry.digest) {
      // The whole line is queued, not the parsed entry; DownloadPending parses it again.
      PendingList.push_back(lines[i]);
      StrToInt(entry.size);
    }
  }
  ProgressValue = 0;
  SetOverallPosition();
  StatusText = "";
  DetailText = "";
  SetStatus();
}

void GFilesThread::UpdateSelf() {
  const auto fields = SplitFields(SelfEntry, "|");
  if (fields.size() < 3) throw Exception("Malformed patch list line: " + SelfEntry);
  const std::string& name = fields[2];
  // The name goes into a script that ends processes and renames files: only a
  // plain file name in the game directory is acceptable.
  if (!IsSafeScriptName(name)) return;
  const std::string local = BaseDir + name;
  if (LocalDigest(local) == fields[1]) return;
  StrToInt(fields[0]);
  if (!DownloadToFile(BaseUrl + name + ".bz2", local + ".bz2", true)) return;
  try {
    // The replacement is unpacked beside the current file under the suffix ".New". Script and
    // program start come after it, so neither happens when the extraction raises.
    ExtractFile(local + ".bz2", local + ".New");
    WriteUpdateScript(name);
    RunProgram(BaseDir + "Update.bat");
  } catch (...) {
    // No half-prepared replacement is left for a later script to pick up.
    DeleteFile(local + ".New");
  }
}

void GFilesThread::DownloadPending() {
  if (PendingList.empty()) {
    StatusText = "";
    DetailText = "";
    return;
  }
  ProgressTarget = 1;
  ProgressValue = static_cast<std::int32_t>(PendingList.size()) - 1;
  SetOverallMax();
  for (std::size_t i = 0; i < PendingList.size(); ++i) {
    const PatchEntry entry = ParseEntry(PendingList[i]);
    const std::string local = BaseDir + entry.path;
    StatusText = "Downloading..";
    DetailText = entry.path;
    SetStatus();
    ProgressTarget = 0;
    ProgressValue = StrToInt(entry.size);
    SetFileMax();
    const std::string directory = ExtractFilePath(local);
    if (!DirectoryExists(directory)) ForceDirectories(directory);
    // List paths use backslashes while the URL needs slashes: "data\a.bin" is requested as
    // "data/a.bin.bz2" below BaseUrl.
    const std::string url = BaseUrl + ReplaceAll(entry.path, "\\", "/") + ".bz2";
    // A failed download ends the loop, not just this entry; the files after it stay as they are
    // until a later run compares them again.
    if (!DownloadToFile(url, local + ".bz2", true)) break;
    StatusText = "Extracting..";
    DetailText = entry.path;
    SetStatus();
    try {
      ExtractFile(local + ".bz2", local);
    } catch (...) {
      // The next run finds the digest different and fetches the file again.
    }
    ProgressTarget = 1;
    ProgressValue = static_cast<std::int32_t>(i) + 1;
    SetOverallPosition();
  }
  ProgressValue = 0;
  SetOverallPosition();
  StatusText = "";
  DetailText = "";
  NotifyUpdated();
}

}  // namespace tarn
