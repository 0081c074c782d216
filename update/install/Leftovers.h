#pragma once

#include <string>

#include "update/list/PatchList.h"

namespace tarn {

// Removes what interrupted runs left in the game folder baseDir: exactly the
// files the record of created files names (download targets, hidden
// temporaries, a prepared "<self>.New", the list's own), and never one that
// the list names or this run is using. A player's own files stay, whatever
// they are called.
void RemoveLeftovers(const std::string& baseDir, const PatchList& list);

}  // namespace tarn
