#include "update/list/PatchList.h"

#include <algorithm>
#include <cctype>

#include "support/StrToInt.h"
#include "support/StringHelpers.h"
#include "update/list/EntryPath.h"
#include "update/list/ListFile.h"

namespace tarn {
namespace {

constexpr std::string_view kMissingBlock = "FAIL";

std::int32_t ReadNumber(std::string_view text, std::string_view what) {
  try {
    return StrToInt(text);
  } catch (const EConvertError& error) {
    throw EDamagedList(std::string(what) + ": " + error.Message());
  }
}

std::vector<PatchEntry> ReadEntries(TListFile& list, std::string_view block) {
  const auto lines = list.ReadSection(block);
  std::vector<PatchEntry> entries;
  if (lines.empty() || lines.front() == kMissingBlock) return entries;
  entries.reserve(lines.size());
  for (const auto& line : lines) entries.push_back(ParsePatchEntry(line));
  return entries;
}

}  // namespace

PatchEntry SplitPatchEntry(std::string_view line) {
  // Fields are counted from the right: size, digest, path.
  const auto fields = SplitFields(std::string(line), "|");
  if (fields.size() < 3) throw EDamagedList("Malformed patch list line: " + std::string(line));
  return PatchEntry{fields[2], fields[1], ReadNumber(fields[0], "Size of " + fields[2]), {}};
}

PatchEntry ParsePatchEntry(std::string_view line) {
  PatchEntry entry = SplitPatchEntry(line);
  if (!IsSafeEntryPath(entry.Path)) throw EDamagedList("Unsafe path in patch list: " + entry.Path);
  return entry;
}

PatchList ReadPatchList(const std::string& listPath) {
  TListFile list(listPath);
  PatchList result;
  result.Rev = ReadNumber(list.ReadValue("settings", "Rev"), "Rev");
  const auto self = list.ReadSection("self");
  if (!self.empty() && self.front() != kMissingBlock) result.Self = SplitPatchEntry(self.front());
  result.Critical = ReadEntries(list, "files_critical");
  result.Normal = ReadEntries(list, "files_normal");
  return result;
}

bool SameDigest(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace tarn
