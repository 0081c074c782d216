#pragma once

#include <string_view>

namespace tarn {

// Writes what the system holds of a file, or of a folder's entries, through
// to the disk, so that a crash or power loss after this leaves it as
// it is now (on Windows a folder's entries are in the file system's journal
// already: a folder needs nothing). Raises EInOutError.
void SyncToDisk(std::string_view systemPath);

}  // namespace tarn
