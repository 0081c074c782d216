/*
 * Turns the two delta blocks into a map from path to patches and answers lookups in it. Reading
 * goes in two passes: the first block creates the patches, the second only fills in their SHA-256,
 * matched by path and old MD5. A malformed line in a block that is read throws, so the caller gets
 * no partial list.
 */
#include "update/list/DeltaList.h"

#include <algorithm>
#include <charconv>

#include "support/Md5.h"
#include "support/Sha256File.h"
#include "support/StringHelpers.h"
#include "update/list/EntryPath.h"

namespace tarn {
namespace {

constexpr std::string_view kSuffix = ".delta";

[[noreturn]] void Malformed(std::string_view block, const std::string& line) {
  throw EDamagedList("Malformed line in patch list block " + std::string(block) + ": " + line);
}

std::uint64_t PatchSize(const std::string& text) {
  std::uint64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // Zero stands for every bad size, and the caller rejects it: "12x" stops before the end, "-5"
  // does not parse, and a number past 64 bits is out of range.
  if (error != std::errc() || end != text.data() + text.size() || size == 0) return 0;
  return size;
}

// Fields from the right: size, new MD5, old MD5, path.
std::pair<std::string, DeltaPatch> ParseDeltaLine(const std::string& line) {
  const auto fields = SplitFields(line, "|");
  if (fields.size() < 4) Malformed(kDeltaBlock, line);
  // For "a.dat|old|new|120", fields[0] is "120" and fields[3] is "a.dat"; further fields on the
  // left are ignored.
  DeltaPatch patch{fields[2], fields[1], PatchSize(fields[0]), {}};
  if (!IsMd5Hex(patch.OldMd5) || !IsMd5Hex(patch.NewMd5) || patch.Size == 0) {
    Malformed(kDeltaBlock, line);
  }
  if (!IsSafeEntryPath(fields[3])) {
    throw EDamagedList("Unsafe path in patch list: " + fields[3]);
  }
  return {fields[3], std::move(patch)};
}

DeltaPatch* FindOld(DeltaList& deltas, std::string_view path, std::string_view oldMd5) {
  const auto found = deltas.ByPath.find(path);
  if (found == deltas.ByPath.end()) return nullptr;
  // Exact comparison is enough here, because both sides have passed IsMd5Hex, which admits only
  // lowercase.
  const auto patch = std::ranges::find(found->second, oldMd5, &DeltaPatch::OldMd5);
  return patch == found->second.end() ? nullptr : &*patch;
}

// Fields from the right: sha256, old MD5, path.
void AttachSha256(DeltaList& deltas, const std::string& line) {
  const auto fields = SplitFields(line, "|");
  if (fields.size() < 3 || !IsSha256Hex(fields[0]) || !IsMd5Hex(fields[1])) {
    Malformed(kDeltaSha256Block, line);
  }
  DeltaPatch* patch = FindOld(deltas, fields[2], fields[1]);
  // A digest for an unknown patch is ignored, and the first digest given for a patch stays.
  if (patch != nullptr && patch->Sha256.empty()) patch->Sha256 = fields[0];
}

void RequireSha256(const DeltaList& deltas) {
  for (const auto& [path, patches] : deltas.ByPath) {
    for (const DeltaPatch& patch : patches) {
      if (patch.Sha256.empty()) {
        throw EDamagedList("No SHA-256 in the signed list for the patch of " + path + " from " +
                           patch.OldMd5);
      }
    }
  }
}

}  // namespace

const DeltaPatch* DeltaList::Find(std::string_view path, std::string_view localMd5,
                                  std::string_view newMd5) const {
  const auto found = ByPath.find(path);
  if (found == ByPath.end()) return nullptr;
  for (const DeltaPatch& patch : found->second) {
    if (SameDigest(patch.OldMd5, localMd5) && SameDigest(patch.NewMd5, newMd5)) return &patch;
  }
  return nullptr;
}

DeltaList ReadDeltaList(TListFile& list, DeltaDigests digests) {
  DeltaList deltas;
  for (const std::string& line : list.ReadBlockLines(kDeltaBlock)) {
    auto [path, patch] = ParseDeltaLine(line);
    // A later line with the same path and old MD5 is dropped even if its new MD5 differs, so
    // FindOld has at most one match.
    if (FindOld(deltas, path, patch.OldMd5) == nullptr) {
      deltas.ByPath[path].push_back(std::move(patch));
    }
  }
  // Returns before the second block is read, so malformed lines there do not matter with kNone.
  if (digests == DeltaDigests::kNone) return deltas;
  for (const std::string& line : list.ReadBlockLines(kDeltaSha256Block)) AttachSha256(deltas, line);
  if (digests == DeltaDigests::kRequired) RequireSha256(deltas);
  return deltas;
}

std::string DeltaPatchPath(std::string_view path, std::string_view oldMd5,
                           std::string_view newMd5) {
  std::string name(path);
  name.append(".").append(oldMd5).append("-").append(newMd5).append(kSuffix);
  return name;
}

bool IsMd5Hex(std::string_view text) {
  return text.size() == 32 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace tarn
