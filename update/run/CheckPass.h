#pragma once

#include <string>
#include <vector>

#include "update/list/DownloadNames.h"
#include "update/list/PatchList.h"
#include "update/list/SignedListContent.h"
#include "update/run/GFilesThread.h"

namespace tarn {

// What comparing a files block with the local files found.
struct CheckResult {
  std::vector<PatchEntry> Queued;     // differing entries, in block order
  std::vector<std::string> LocalMd5;  // one per queued entry: its local file's, empty when none
  std::vector<std::string> Failures;  // the player's words for each line that cannot be used
};

// Compares the lines of one files block with the files in gameDir, showing
// each. A line is judged as far as the comparison needs it: its path always,
// its size only when the file is queued; a line that fails is named in the
// log and among the failures, and the others go on. strong: a signed list's
// SHA-256 by path, given to the queued entries. A queued file whose download
// would land on another listed file fails instead (clashes).
CheckResult CheckSection(GFilesThread& reports, const std::string& gameDir,
                         const std::vector<std::string>& lines, const ListSha256& strong,
                         const TDownloadClashes& clashes);

}  // namespace tarn
