#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "update/list/ListSignature.h"
#include "update/run/GFilesThread.h"

namespace tarn {

inline constexpr const char* kListName = "files.lst";

// The patch list as fetched for a run.
struct ServedList {
  std::string Path;        // files.lst in the game folder, unpacked
  std::size_t Mirror = 0;  // the address that served it
};

// Fetches the list from the first of mirrors that answers, with its
// signature from the same address when key is set, and unpacks it into
// gameDir; a signed list is checked before anything reads it. Raises
// ERunFailed with the player's reason.
ServedList FetchPatchList(GFilesThread& reports, const std::string& gameDir,
                          const std::vector<std::string>& mirrors,
                          const std::optional<ListPublicKey>& key);

}  // namespace tarn
