/*
 * Chooses, for each queued file, between rebuilding it from its local content with a listed patch
 * and fetching it whole. PlanPatches looks up each entry by path, local digest and wanted digest,
 * and leaves its slot empty when no usable patch turns up. PatchApplier supplies the function that
 * later applies the chosen patches.
 */
#include "update/run/PatchPlan.h"

#include "support/RunLog.h"
#include "update/delta/ApplyPatch.h"

namespace tarn {
namespace {

// The patches of the list, none when they cannot be read.
DeltaList ReadPatches(TPatchList& list, bool signedList) {
  try {
    return list.Deltas(signedList ? DeltaDigests::kWhereListed : DeltaDigests::kNone);
  } catch (const EDamagedList& error) {
    // Only a damaged list ends up as no patches; other exceptions pass through to PlanPatches'
    // caller.
    LogLine("patches not used: " + error.Message() + "; fetching whole files");
    return {};
  }
}

}  // namespace

std::vector<std::optional<DeltaPatch>> PlanPatches(TPatchList& list, const CheckResult& found,
                                                   bool signedList) {
  // Slot i belongs to Queued[i] and LocalMd5[i], so a skipped entry keeps its empty slot.
  std::vector<std::optional<DeltaPatch>> plan(found.Queued.size());
  if (found.Queued.empty()) return plan;
  const DeltaList deltas = ReadPatches(list, signedList);
  for (std::size_t i = 0; i < found.Queued.size(); ++i) {
    const PatchEntry& entry = found.Queued[i];
    const std::string& local = found.LocalMd5[i];
    if (local.empty()) continue;
    const DeltaPatch* patch = deltas.Find(entry.Path, local, entry.Digest);
    if (patch == nullptr) {
      if (deltas.ByPath.contains(entry.Path)) {
        LogLine("patch for " + entry.Path + " not used: none from the local version " + local +
                "; fetching the whole file");
      }
      continue;
    }
    if (signedList && patch->Sha256.empty()) {
      LogLine("patch for " + entry.Path +
              " not used: no SHA-256 for it in the signed list; fetching the whole file");
      continue;
    }
    plan[i] = *patch;
  }
  return plan;
}

EntryPatches::Applier PatchApplier() {
  return [](const std::string& patchPath, const std::string& target, const DeltaPatch& patch,
            const ContentCheck& expected, TWriteRoom& room,
            const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    // patch.Sha256 can be empty here: PlanPatches demands it only of signed lists.
    return ApplyPatchChecked(patchPath, target, target, PatchCheck{patch.Size, patch.Sha256},
                             expected, progress, &room);
  };
}

}  // namespace tarn
