#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "tools/publisher/GameTree.h"
#include "tools/publisher/Options.h"
#include "tools/publisher/PublishState.h"

namespace tarn::publish {

enum class Block { kSelf, kCritical, kNormal };

// What became of a copy the last publish wrote for a game file unchanged since.
enum class CopyFault {
  kNone,
  kMissing,  // gone from the output
  kDamaged,  // not the bytes that were written
};

struct PlannedFile {
  GameFile game;
  Block block = Block::kNormal;
  std::filesystem::path copy;  // the compressed copy in the output
  std::optional<PublishedFile> previous;
  bool keepCopy = false;               // the copy of the last publish is still right
  CopyFault fault = CopyFault::kNone;  // why that copy is made again
};

struct PublishPlan {
  std::filesystem::path outputRoot;  // absolute
  std::vector<PlannedFile> files;    // by entry path
  PublishState previous;             // what the last publish there wrote
  std::uint64_t lastSerial = 0;      // the last publish's serial there
};

// Everything publishing will do, found without writing anything; every
// copy it would keep is read back and checked against the digest recorded
// when it was written. Raises RefusedNames for names the launcher could not
// take and PublishError for directories that cannot be used.
PublishPlan MakePlan(const PublishOptions& options);

}  // namespace tarn::publish
