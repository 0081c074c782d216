#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "support/WriteRoom.h"
#include "update/install/ContentCheck.h"
#include "update/install/ReplacementFile.h"

namespace tarn {

// What a downloaded patch must be before it is decoded at all.
struct PatchCheck {
  std::uint64_t Size = 0;  // as listed; 0: not checked
  std::string Sha256;      // from a signed list; empty: not checked
};

// Patch bytes consumed so far and the patch's size.
using PatchProgress = std::function<void(std::uint64_t consumed, std::uint64_t size)>;

// Makes the new content of destPath from the file oldPath (normally the
// same path) and the patch in patchPath, and deletes patchPath however it
// ends. The old file is mapped read-only as the reference; the new content
// goes into the replacement's hidden temporary beside destPath, allocated
// whole first (so a full disk fails before anything is decoded, keeping
// the disk's margin) and digested as it is made. The replacement returned
// has passed the check and waits for its Commit; dropped, it leaves
// nothing behind, and the old file is never touched.
//
// Every failure raises, and every one means "fetch the whole copy instead":
// EContentMismatch for a patch or a result that is not the listed one,
// EDamagedPatch for a patch that does not decode, EContentTooLarge past
// expected.MaxSize, EInOutError for the files (ENOSPC when the disk cannot
// take the new file). room, when given, is asked for the new file's bytes
// instead of the destination's disk alone (the download pass shares one
// disk among the files it prepares at once).
std::unique_ptr<TReplacementFile> ApplyPatchChecked(
    const std::string& patchPath, const std::string& oldPath, const std::string& destPath,
    const PatchCheck& patch, const ContentCheck& expected, const PatchProgress& progress,
    TWriteRoom* room = nullptr);

}  // namespace tarn
