#pragma once

#include <string>

#include "update/list/PatchList.h"

namespace tarn {

// Removes what an interrupted run may have left beside the listed files: their
// download targets ("<path>.bz2"), the extractor's hidden temporaries
// (".<name>.XXXXXX", the list's too) and a prepared "<self>.New". Only names derived from the
// list's own entries are touched; a file that is itself listed stays.
void RemoveLeftovers(const std::string& baseDir, const PatchList& list);

}  // namespace tarn
