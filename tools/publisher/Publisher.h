#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/publisher/DeltaPublish.h"
#include "tools/publisher/Options.h"
#include "tools/publisher/PublishErrors.h"
#include "tools/publisher/PublishPlan.h"

namespace tarn::publish {

// A copy of the last publish made again although its game file is unchanged.
struct RebuiltCopy {
  CopyFault fault = CopyFault::kDamaged;
  std::string name;  // its path in the output, "/" between levels
};

struct PublishSummary {
  std::int32_t rev = 0;
  std::size_t files = 0;  // listed, the launcher's own included
  std::uint64_t bytes = 0;
  std::uint64_t compressedBytes = 0;  // of all listed copies
  std::size_t added = 0;
  std::size_t changed = 0;
  std::size_t removed = 0;
  std::size_t unchanged = 0;
  std::size_t filesCompressed = 0;  // this time; the others were kept
  std::uint64_t bytesCompressed = 0;
  std::uint64_t serial = 0;
  DeltaSummary deltas;
  std::string publicKey;  // in options.ini's form; empty when not signed
  std::string channel;    // of a signed list
  std::optional<std::chrono::sys_seconds> expires;
  std::vector<RebuiltCopy> rebuilt;
};

// Brings options.outputDir up to date with options.gameDir, signing the list
// when options.signingKey is given. Raises RefusedNames before anything is
// written, PublishError or std::system_error when publishing fails.
PublishSummary Publish(const PublishOptions& options);

std::string FormatSummary(const PublishSummary& summary);

}  // namespace tarn::publish
