#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarn::publish {

// A version of a file published before the current one, kept so that
// patches can be made from it: its compressed copy lies in the history
// folder of the output.
struct OldVersion {
  std::string digest;  // MD5, as the list wrote it
  std::uint64_t compressedSize = 0;

  bool operator==(const OldVersion&) const = default;
};

// A patch in the output, from one version of a file to another.
struct PublishedPatch {
  std::string oldDigest;
  std::string newDigest;
  std::uint64_t size = 0;
  std::string sha256;

  bool operator==(const PublishedPatch&) const = default;
};

// What the publisher keeps between publishes for the patches, by entry
// path ("\" between levels): the older versions, most recent first, and the
// patches in the output.
struct DeltaHistory {
  std::map<std::string, std::vector<OldVersion>> versions;
  std::map<std::string, std::vector<PublishedPatch>> patches;

  bool operator==(const DeltaHistory&) const = default;
};

// Empty when the file is missing or not in the expected form: then no old
// version is known and patches are made again from what comes later, which
// costs bytes for players once but never correctness.
DeltaHistory LoadDeltaHistory(const std::filesystem::path& file);
std::string FormatDeltaHistory(const DeltaHistory& history);

// Both together: what either names.
DeltaHistory MergedHistory(DeltaHistory a, const DeltaHistory& b);

}  // namespace tarn::publish
