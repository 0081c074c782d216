/*
 * Keeps the publisher's record of old file versions and published patches as text, one item per
 * line with fields split by bars. Loading is all or nothing: a history is returned only if each
 * line parses, otherwise an empty one. Formatting writes the lines that loading reads, and merging
 * joins two histories without duplicates.
 */
#include "tools/publisher/DeltaHistory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "support/Sha256File.h"
#include "update/list/DeltaList.h"

namespace tarn::publish {
namespace {

constexpr std::string_view kHeader = "tarn-publish-history 1";
constexpr std::string_view kVersionTag = "version";
constexpr std::string_view kPatchTag = "patch";

std::vector<std::string_view> SplitOnBar(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t bar = line.find('|', start);
    // At the last field bar is npos and substr cuts the length to what is left. "a||b" gives three
    // fields, the middle one empty; an empty line gives one empty field, so fields[0] exists.
    fields.push_back(line.substr(start, bar - start));
    if (bar == line.npos) return fields;
    start = bar + 1;
  }
}

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must fill the whole field: "12x", an empty field and a number too large for 64 bits
  // are refused.
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// version|path|md5|compressed size
bool ParseVersion(const std::vector<std::string_view>& fields, DeltaHistory& history) {
  if (fields.size() != 4 || fields[1].empty() || !IsMd5Hex(fields[2])) return false;
  OldVersion version{std::string(fields[2]), 0};
  if (!ParseNumber(fields[3], version.compressedSize)) return false;
  history.versions[std::string(fields[1])].push_back(std::move(version));
  return true;
}

// patch|path|old md5|new md5|size|sha256
bool ParsePatch(const std::vector<std::string_view>& fields, DeltaHistory& history) {
  if (fields.size() != 6 || fields[1].empty() || !IsMd5Hex(fields[2]) || !IsMd5Hex(fields[3]) ||
      !IsSha256Hex(fields[5])) {
    return false;
  }
  PublishedPatch patch{std::string(fields[2]), std::string(fields[3]), 0, std::string(fields[5])};
  if (!ParseNumber(fields[4], patch.size)) return false;
  history.patches[std::string(fields[1])].push_back(std::move(patch));
  return true;
}

bool ParseLine(std::string_view line, DeltaHistory& history) {
  const auto fields = SplitOnBar(line);
  if (fields[0] == kVersionTag) return ParseVersion(fields, history);
  if (fields[0] == kPatchTag) return ParsePatch(fields, history);
  return false;
}

template <class Item>
void AddMissing(std::vector<Item>& to, const std::vector<Item>& from) {
  for (const Item& item : from) {
    // Whole items are compared, and the order already in to is kept.
    if (std::ranges::find(to, item) == to.end()) to.push_back(item);
  }
}

}  // namespace

DeltaHistory LoadDeltaHistory(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  // A file that cannot be opened fails here too and counts as an empty history, as does a
  // different header.
  if (!std::getline(in, line) || line != kHeader) return {};
  DeltaHistory history;
  while (std::getline(in, line)) {
    if (!ParseLine(line, history)) return {};
  }
  return in.bad() ? DeltaHistory() : history;
}

std::string FormatDeltaHistory(const DeltaHistory& history) {
  std::ostringstream out;
  out << kHeader << '\n';
  for (const auto& [path, versions] : history.versions) {
    for (const OldVersion& v : versions) {
      out << kVersionTag << '|' << path << '|' << v.digest << '|' << v.compressedSize << '\n';
    }
  }
  for (const auto& [path, patches] : history.patches) {
    for (const PublishedPatch& p : patches) {
      out << kPatchTag << '|' << path << '|' << p.oldDigest << '|' << p.newDigest << '|' << p.size
          << '|' << p.sha256 << '\n';
    }
  }
  return out.str();
}

DeltaHistory MergedHistory(DeltaHistory a, const DeltaHistory& b) {
  // a.versions[path] creates the list when a lacks the path. With v1, v2 in a and v2, v3 in b the
  // result is v1, v2, v3.
  for (const auto& [path, versions] : b.versions) AddMissing(a.versions[path], versions);
  for (const auto& [path, patches] : b.patches) AddMissing(a.patches[path], patches);
  return a;
}

}  // namespace tarn::publish
