#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/publisher/FileStamp.h"

namespace tarn::publish {

struct GameFile {
  std::string entryPath;         // "\" between levels, as the list names it
  std::filesystem::path source;  // where its content is read
  FileStamp stamp;
};

struct GameTree {
  std::vector<GameFile> files;        // sorted by entry path
  std::vector<std::string> refusals;  // one message per refused name
};

// Every file below gameDir that a client would receive. Symbolic links that
// stay inside gameDir count as what they lead to; anything the launcher
// could not take is refused with a message naming it. Raises when a folder
// cannot be read.
GameTree ScanGameTree(const std::filesystem::path& gameDir);

// Whether path (canonical) is root (canonical) or lies below it.
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace tarn::publish
