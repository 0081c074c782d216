#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::publish {

// One entry line of the list.
struct ListEntry {
  std::string path;  // "\" between levels
  std::string digest;
  std::uint64_t compressedSize = 0;
  std::string sha256;  // written in signed lists only
};

// One patch line: from the file at path with content oldDigest to newDigest.
struct ListDelta {
  std::string path;
  std::string oldDigest;
  std::string newDigest;
  std::uint64_t size = 0;
  std::string sha256;  // written in signed lists only
};

struct ListContent {
  std::int32_t rev = 0;
  // Signed lists only: with it come the keys Serial, Channel and Expires and
  // the block files_sha256, which launchers that do not check signatures skip.
  std::optional<std::uint64_t> serial;
  std::string channel;                  // empty: the launchers' default
  std::optional<std::int64_t> expires;  // seconds since 1970 UTC

  std::optional<ListEntry> self;
  std::vector<ListEntry> critical;
  std::vector<ListEntry> normal;
  // After every other block, where launchers without patches never look;
  // signed lists add each patch's SHA-256 in a block of its own.
  std::vector<ListDelta> deltas;
};

// The patch list as the launcher reads it, lines ending in CR LF, entries in
// the order given.
std::string FormatList(const ListContent& list);

}  // namespace tarn::publish
