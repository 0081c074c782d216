#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "tools/publisher/GameTree.h"
#include "tools/publisher/Options.h"
#include "tools/publisher/PublishState.h"

namespace tarn::publish {

enum class Block { kSelf, kCritical, kNormal };

struct PlannedFile {
  GameFile game;
  Block block = Block::kNormal;
  std::filesystem::path copy;  // the compressed copy in the output
  std::optional<PublishedFile> previous;
  bool keepCopy = false;  // the copy of the last publish is still right
};

struct PublishPlan {
  std::filesystem::path outputRoot;  // absolute
  std::vector<PlannedFile> files;    // by entry path
  PublishState previous;             // what the last publish there wrote
  std::uint64_t lastSerial = 0;      // the last publish's serial there
};

// Everything publishing will do, found without writing anything. Raises
// RefusedNames for names the launcher could not take and PublishError for
// directories that cannot be used.
PublishPlan MakePlan(const PublishOptions& options);

}  // namespace tarn::publish
