#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarn {

// Removes what interrupted runs left in the game folder: exactly the files
// the record of created files names (download targets, hidden temporaries, a
// prepared "<self>.New", the list's own), and never one that the list names
// or this run is using. A player's own files stay, whatever they are called.
// listedPaths: the files blocks' paths; self: the self entry's name, when
// there is one.
void RemoveLeftovers(const std::vector<std::string>& listedPaths,
                     const std::optional<std::string>& self);

}  // namespace tarn
