#pragma once

#include <optional>
#include <string>

#include "update/list/SignedListContent.h"
#include "update/run/GFilesThread.h"
#include "update/run/PatchSource.h"

namespace tarn {

// Replaces the launcher when the list's self entry (selfLine) differs from
// it: fetches and verifies the new build as "<name>.New", makes sure it
// starts, writes Update.bat and starts it; the script ends this process.
// strong: a signed list's SHA-256 by path. Nothing when there was nothing to
// do or the script is started; else why the launcher could not be updated.
std::optional<std::string> UpdateSelf(GFilesThread& reports, const std::string& selfLine,
                                      const ListSha256& strong, const PatchSource& source,
                                      bool startedByUpdateScript);

}  // namespace tarn
