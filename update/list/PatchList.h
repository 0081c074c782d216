#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Errors.h"
#include "update/list/DeltaList.h"
#include "update/list/ListFile.h"

namespace tarn {

inline constexpr std::string_view kCriticalBlock = "files_critical";
inline constexpr std::string_view kNormalBlock = "files_normal";

// One line of a files block or the self entry, every field judged:
// "path|md5|size".
struct PatchEntry {
  std::string Path;    // relative to the game directory, "\" between folders
  std::string Digest;  // MD5 as hexadecimal digits, in whatever case the list uses
  std::int32_t Size = 0;
  std::string Sha256;  // from a signed list's files_sha256 block; empty otherwise
};

// An entry line the run cannot use: fewer than three fields, a size that is
// not a number, a path that could leave the game directory. It fails its own
// entry, not the run.
class EDamagedEntry : public Exception {
 public:
  using Exception::Exception;
};

// An entry line's fields as the list writes them, counted from the right
// (size, digest, path); nothing judged but that there are three.
struct EntryFields {
  std::string Path;
  std::string Digest;
  std::string Size;
};

// Raises EDamagedEntry naming the line when it has fewer than three fields.
EntryFields SplitEntryLine(std::string_view line);
// Raises EDamagedEntry naming the path when the size is not a number.
std::int32_t ReadEntrySize(const EntryFields& fields);
// A files block's line with every field judged, its path inside the game
// directory; raises EDamagedEntry otherwise.
PatchEntry ReadFilesEntry(std::string_view line);

// The patch list as the run reads it: each part only when the run comes to
// it, so that a block the run does not read is never judged. Reads raise
// EInOutError when the file cannot be read and EDamagedList for a line past
// the reader's limit.
class TPatchList {
 public:
  explicit TPatchList(std::string listPath) : file_(std::move(listPath)) {}

  // Rev in block settings; EDamagedList when it is missing or not a number.
  std::int32_t Rev();
  // The first line of block self; nothing when the block is missing or
  // blank or that line is "FAIL".
  std::optional<std::string> SelfLine();
  // The lines of a files block; none when it is missing or blank or its
  // first line is "FAIL".
  std::vector<std::string> FilesLines(std::string_view block);
  // The paths of both files blocks, for cleaning beside them: lines that
  // could not be used are skipped, and a block that cannot be read gives none.
  std::vector<std::string> ListedPaths();
  // The patches between versions (see ReadDeltaList).
  DeltaList Deltas(DeltaDigests digests);

 private:
  TListFile file_;
};

}  // namespace tarn
