#pragma once

// Two versions of one large game file for the delta benchmarks, the same on
// every machine: the old one of 64 KiB stretches of text, binary records
// and random bytes in turn (packed data as games ship it), the new one the
// old with a share of its bytes changed in edits spread over the whole
// file, a third each overwriting, inserting and deleting. Inserted and
// overwritten bytes are of the kind around them.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/MixedTree.h"

namespace tarn::bench {

inline void AppendKind(Random& random, std::string& out, std::size_t size, std::uint64_t kind) {
  const std::size_t target = out.size() + size;
  if (kind == 0) AppendText(random, out, target);
  if (kind == 1) AppendRecords(random, out, target);
  if (kind == 2) AppendNoise(random, out, target);
  out.resize(target);
}

constexpr std::size_t kStretch = 64 * 1024;

inline std::uint64_t KindAt(std::size_t offset) { return offset / kStretch % 3; }

inline std::string OldVersion(Random& random, std::size_t size) {
  std::string out;
  out.reserve(size + kStretch);
  for (std::size_t at = 0; at < size; at += kStretch) AppendKind(random, out, kStretch, KindAt(at));
  out.resize(size);
  return out;
}

// Writes the new version to out: old with share of its size touched by
// edits, taken in order, so that the new version is never held whole.
inline void WriteNewVersion(Random& random, const std::string& old, double share,
                            std::ostream& out) {
  constexpr std::size_t kSmallestEdit = 256;
  constexpr std::size_t kLargestEdit = 8192;
  const auto budget = static_cast<std::size_t>(static_cast<double>(old.size()) * share);
  std::vector<std::pair<std::size_t, std::size_t>> edits;  // offset, length
  for (std::size_t used = 0; used < budget;) {
    const std::size_t length = kSmallestEdit + random() % (kLargestEdit - kSmallestEdit);
    edits.emplace_back(random() % old.size(), length);
    used += length;
  }
  std::sort(edits.begin(), edits.end());
  const auto put = [&out](const char* data, std::size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
  };
  std::string piece;
  std::size_t from = 0;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const auto [offset, length] = edits[i];
    if (offset < from) continue;  // overlaps the edit before
    put(old.data() + from, offset - from);
    from = offset;
    piece.clear();
    if (i % 3 != 2) AppendKind(random, piece, length, KindAt(offset));  // written or inserted
    put(piece.data(), piece.size());
    if (i % 3 != 1) from = std::min(old.size(), offset + length);  // overwritten or deleted
  }
  put(old.data() + from, old.size() - from);
}

// Writes dir/old and dir/new.
inline void WriteDeltaPair(const std::filesystem::path& dir, std::size_t size, double share) {
  Random random(26);
  const std::string old = OldVersion(random, size);
  std::ofstream oldFile(dir / "old", std::ios::binary | std::ios::trunc);
  oldFile.write(old.data(), static_cast<std::streamsize>(old.size()));
  std::ofstream newFile(dir / "new", std::ios::binary | std::ios::trunc);
  WriteNewVersion(random, old, share, newFile);
  if (!oldFile || !newFile) throw std::runtime_error("cannot write into " + dir.string());
}

}  // namespace tarn::bench
