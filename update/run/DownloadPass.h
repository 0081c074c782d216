#pragma once

#include <optional>
#include <string>
#include <vector>

#include "update/list/DeltaList.h"
#include "update/list/PatchList.h"
#include "update/run/GFilesThread.h"
#include "update/run/PatchSource.h"

namespace tarn {

// How the download pass ended.
struct PassResult {
  int Installed = 0;
  std::vector<std::string> Failures;  // the player's words for each failed file
  std::string StopReason;             // why the pass ended early, e.g. "disk full: a.dat"
};

// Fetches, unpacks and verifies every queued entry on a few threads ahead of
// its turn, and puts each in place in queue order, showing the pass on the
// window. An entry with a patch (patches: empty, or one per entry) is made
// from its local file and the patch, and from its whole copy when the patch
// cannot be used. An empty queue does nothing.
PassResult DownloadPending(GFilesThread& reports, const std::vector<PatchEntry>& queue,
                           const std::vector<std::optional<DeltaPatch>>& patches,
                           const PatchSource& source);

}  // namespace tarn
