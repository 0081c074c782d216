#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "update/list/ListFile.h"

namespace tarn {

// Patches between versions, in blocks that launchers without them never
// read: every reader looks blocks up by name, so a block it does not know is
// skipped whole, while an extra field on an existing line would change
// what it reads. Both blocks come after all others.
//
//   [files_delta]         path|old md5|new md5|patch size
//   [files_delta_sha256]  path|old md5|patch sha256     (signed lists only)
inline constexpr std::string_view kDeltaBlock = "files_delta";
inline constexpr std::string_view kDeltaSha256Block = "files_delta_sha256";

// A patch that turns the file at a path with content OldMd5 into NewMd5.
struct DeltaPatch {
  std::string OldMd5;  // 32 lowercase hexadecimal digits
  std::string NewMd5;
  std::uint64_t Size = 0;  // of the patch
  std::string Sha256;      // of the patch, from a signed list; empty otherwise
};

// The patches of a list by path, exactly as the list writes it ("\"
// between levels), each path's in list order.
struct DeltaList {
  std::map<std::string, std::vector<DeltaPatch>, std::less<>> ByPath;

  // The patch for path from the local content localMd5 to the listed
  // content newMd5 (letter case does not matter), or nullptr.
  const DeltaPatch* Find(std::string_view path, std::string_view localMd5,
                         std::string_view newMd5) const;
};

enum class DeltaDigests {
  kNone,      // an unsigned list: patches are checked by their result alone
  kRequired,  // a verified list: every patch must have its SHA-256
  // A verified list as the run reads it: each patch gets its SHA-256 where
  // the list gives one, and one without is left for the caller to refuse.
  kWhereListed,
};

// Reads both blocks. Fields are taken from the right, as in the other
// blocks; the first line for a path and old MD5 counts. An absent or empty
// block gives no patches. Raises EDamagedList naming the line for a line
// with too few fields, a path that could leave the game directory, a digest
// of another form or a size that is not a whole number above 0, and, with
// kRequired, for a patch without its SHA-256. EInOutError when the file
// cannot be read.
DeltaList ReadDeltaList(TListFile& list, DeltaDigests digests);

// Where the patch lives beside the compressed copies, in the list's form:
// "data\maps\a.dat" from 0cc1... to 92eb... is
// "data\maps\a.dat.0cc1...-92eb....delta". Named by both versions, a
// published patch never changes, so caches may keep it. Its address is
// EncodeUrlPath of this.
std::string DeltaPatchPath(std::string_view path, std::string_view oldMd5, std::string_view newMd5);

// Whether text is 32 lowercase hexadecimal digits, the form the list writes.
bool IsMd5Hex(std::string_view text);

}  // namespace tarn
