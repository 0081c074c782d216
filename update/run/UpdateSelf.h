#pragma once

#include <string>
#include <utility>

#include "update/list/SignedListContent.h"
#include "update/run/GFilesThread.h"
#include "update/run/PatchSource.h"

namespace tarn {

// What became of the launcher's own entry.
struct SelfUpdate {
  enum class Kind {
    Current,    // nothing to do
    Replacing,  // Update.bat was started: it ends this process
    Failed,
  };
  Kind Result = Kind::Current;
  std::string Reason;  // why the launcher could not be updated, when failed

  static SelfUpdate Failure(std::string reason) { return {Kind::Failed, std::move(reason)}; }
};

// Replaces the launcher when the list's self entry (selfLine) differs from
// it: fetches and verifies the new build as "<name>.New", makes sure it
// starts, writes Update.bat and starts it; the script ends this process.
// strong: a signed list's SHA-256 by path.
SelfUpdate UpdateSelf(GFilesThread& reports, const std::string& selfLine, const ListSha256& strong,
                      const PatchSource& source, bool startedByUpdateScript);

}  // namespace tarn
