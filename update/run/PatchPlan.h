#pragma once

#include <optional>
#include <vector>

#include "update/install/FetchAhead.h"
#include "update/list/DeltaList.h"
#include "update/list/PatchList.h"
#include "update/run/CheckPass.h"

namespace tarn {

// For each queued entry, the listed patch from its local content to the
// listed one, or nothing: the whole copy comes. The list's patches are read
// only when a file is queued, and a list whose patches cannot be read gives
// none (the whole copies are always there). From a signed list, a patch
// without its SHA-256 is not used. Each choice of the whole copy over a
// patch that the list has for the file is named in the log.
std::vector<std::optional<DeltaPatch>> PlanPatches(TPatchList& list, const CheckResult& found,
                                                   bool signedList);

// What the download pass applies patches with: the old file is the one the
// patch replaces.
EntryPatches::Applier PatchApplier();

}  // namespace tarn
