/*
 * Reads the parts of a patch list on request and turns its raw lines into entries. Block lines are
 * handed out unjudged; splitting, the path check and the size conversion are separate steps, so a
 * caller can judge a line only as far as it needs. Number errors are rethrown as the list's own
 * kinds: a bad Rev condemns the list, a bad size only its entry.
 */
#include "update/list/PatchList.h"

#include <algorithm>
#include <cctype>

#include "support/StrToInt.h"
#include "support/StringHelpers.h"
#include "update/list/EntryPath.h"

namespace tarn {
EntryFields SplitEntryLine(std::string_view line) {
  const auto fields = SplitFields(line, "|");
  if (fields.size() < 3) throw EDamagedEntry("Malformed patch list line: " + std::string(line));
  // SplitFields numbers from the right: "a.dat|0f|12" gives "12" at 0, "0f" at 1 and "a.dat" at 2.
  return {fields[2], fields[1], fields[0]};
}

std::int32_t ReadEntrySize(const EntryFields& fields) {
  try {
    return StrToInt(fields.Size);
  } catch (const EConvertError& error) {
    throw EDamagedEntry("Size of " + fields.Path + ": " + error.Message());
  }
}

PatchEntry ReadFilesEntry(std::string_view line) {
  const EntryFields fields = SplitEntryLine(line);
  if (!IsSafeEntryPath(fields.Path)) {
    throw EDamagedEntry("Unsafe path in patch list: " + fields.Path);
  }
  return {fields.Path, fields.Digest, ReadEntrySize(fields), {}};
}

std::int32_t TPatchList::Rev() {
  try {
    return StrToInt(file_.ReadValue("settings", "Rev"));
  } catch (const EConvertError& error) {
    throw EDamagedList("Rev: " + error.Message());
  }
}

std::optional<std::string> TPatchList::SelfLine() {
  auto lines = file_.ReadBlockLines("self");
  if (lines.empty()) return std::nullopt;
  return std::move(lines.front());
}

std::vector<std::string> TPatchList::FilesLines(std::string_view block) {
  return file_.ReadBlockLines(block);
}

std::vector<std::string> TPatchList::ListedPaths() {
  std::vector<std::string> paths;
  for (const auto block : {kCriticalBlock, kNormalBlock}) {
    // The try sits inside the loop so that a damaged first block does not cost the paths of the
    // second. Other errors still reach the caller.
    try {
      for (const auto& line : FilesLines(block)) {
        const auto fields = SplitFields(line, "|");
        if (fields.size() >= 3 && IsSafeEntryPath(fields[2])) paths.push_back(fields[2]);
      }
    } catch (const EDamagedList&) {
      // A block this run may never read: whether it can be read is its concern.
    }
  }
  return paths;
}

DeltaList TPatchList::Deltas(DeltaDigests digests) { return ReadDeltaList(file_, digests); }

}  // namespace tarn
