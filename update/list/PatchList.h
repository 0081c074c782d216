#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Errors.h"
#include "update/list/ListFile.h"

namespace tarn {

// One line of a files block or the self entry: "path|md5|size".
struct PatchEntry {
  std::string Path;    // relative to the game directory, "\" between folders
  std::string Digest;  // MD5 as hexadecimal digits, in whatever case the list uses
  std::int32_t Size = 0;
  std::string Sha256;  // from a signed list's files_sha256 block; empty otherwise
};

// The patch list as the run uses it, read once.
struct PatchList {
  std::int32_t Rev = 0;
  std::optional<PatchEntry> Self;    // its path is not checked here
  std::vector<PatchEntry> Critical;  // "files_critical"
  std::vector<PatchEntry> Normal;    // "files_normal"
};

// Reads the list file. Raises EDamagedList for a missing or non-numeric Rev,
// a line with fewer than three fields, a size that is not a number or a path
// that could leave the game directory; EInOutError when the file cannot be
// read. A block that is missing, blank or starts with "FAIL" has no entries.
PatchList ReadPatchList(const std::string& listPath);

// Splits one entry line, raising EDamagedList as above.
PatchEntry ParsePatchEntry(std::string_view line);
// The same without the path check: the self entry's name has rules of its own.
PatchEntry SplitPatchEntry(std::string_view line);

// Digests are hexadecimal numbers: letter case carries no meaning.
bool SameDigest(std::string_view a, std::string_view b);

}  // namespace tarn
