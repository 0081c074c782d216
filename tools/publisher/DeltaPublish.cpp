/*
 * Carries patches from one publish to the next. The constructor reads the recorded history into
 * old_; Prepare fills new_ with the versions and patches this publish keeps, reusing what is still
 * on disk and building the rest in the staging area. Install then moves the staged patches into
 * the output, RecordWithStale writes the union of both histories, and RemoveStale deletes what
 * old_ names and new_ does not before it records new_ alone. Lines and Summary report on new_, so
 * they mean something only after Prepare.
 */
#include "tools/publisher/DeltaPublish.h"

#include <algorithm>
#include <set>

#include "platform/os/FileStream.h"
#include "support/Sha256File.h"
#include "tools/publisher/NameRules.h"
#include "tools/publisher/ParallelFor.h"
#include "tools/publisher/ProgressBar.h"
#include "tools/publisher/PublishErrors.h"
#include "tools/publisher/ReservedNames.h"
#include "update/delta/make/PatchMaker.h"
#include "update/install/UnpackChecked.h"
#include "update/list/DeltaList.h"
#include "update/list/EntryPath.h"

namespace tarn::publish {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndexName = "index";
constexpr std::string_view kCopiesName = "copies";
// The longest file name the file systems of patch servers take.
constexpr std::size_t kLongestName = 255;

std::string NativeRelative(std::string entryPath) {
  std::ranges::replace(entryPath, '\\', '/');
  return entryPath;
}

// The old version's content, from its compressed copy, checked against the
// digest it was published with. The reason when it cannot be had.
std::string Unpack(const fs::path& copy, const fs::path& target, const std::string& digest) {
  // An empty result means success. Whatever was unpacked stays at target even on a fault, so the
  // caller has to delete it.
  try {
    TFileStream source(copy.string(), TFileMode::fmOpenRead);
    TFileStream destination(target.string(), TFileMode::fmCreate);
    const auto digests = DecompressChecked(source, destination, 0, false, {});
    destination.Close();
    if (digests.Md5 != digest) return "its kept copy unpacks to " + digests.Md5;
    return {};
  } catch (const Exception& error) {
    return error.Message();
  }
}

}  // namespace

// old_ is loaded through historyRoot_, so historyRoot_ must stay declared before it in the class.
// staging_ is held by reference and must outlive this object.
DeltaPublisher::DeltaPublisher(const fs::path& outputRoot, const Staging& staging,
                               DeltaSettings settings)
    : outputRoot_(outputRoot),
      historyRoot_(outputRoot / kHistoryName),
      staging_(staging),
      settings_(settings),
      old_(LoadDeltaHistory(historyRoot_ / kIndexName)) {}

// For "data\map.dat" this gives "data/map.dat.<digest>.bz2" below the copies folder. With the
// digest in the name, several versions of one file lie side by side.
fs::path DeltaPublisher::CopyPath(const std::string& entryPath, const std::string& digest) const {
  return historyRoot_ / kCopiesName / (NativeRelative(entryPath) + "." + digest + ".bz2");
}

fs::path DeltaPublisher::PatchPath(const std::string& entryPath,
                                   const PublishedPatch& patch) const {
  return outputRoot_ / NativeRelative(DeltaPatchPath(entryPath, patch.oldDigest, patch.newDigest));
}

// Compares the size only, which is cheap enough for every publish; the content is checked by
// Unpack when a patch is really made from the copy.
bool DeltaPublisher::CopyIntact(const std::string& entryPath, const OldVersion& version) const {
  std::error_code error;
  const auto size = fs::file_size(CopyPath(entryPath, version.digest), error);
  return !error && size == version.compressedSize;
}

// A hard link: the copy that goes out of service costs nothing to keep.
void DeltaPublisher::KeepPrevious(const DeltaSubject& file) const {
  const fs::path copy = outputRoot_ / (NativeRelative(file.entryPath) + ".bz2");
  const fs::path kept = CopyPath(file.entryPath, file.previous->digest);
  fs::create_directories(kept.parent_path());
  // Neither the link nor the plain copy below can be made over an existing file, so a leftover
  // from an earlier run has to go first. The link shares its data with the output's copy, which
  // must therefore be replaced by a new file later and not rewritten in place.
  fs::remove(kept);
  std::error_code error;
  fs::create_hard_link(copy, kept, error);
  if (error) fs::copy_file(copy, kept);
}

// The last few versions before the current one, most recent first.
std::vector<OldVersion> DeltaPublisher::VersionsOf(const DeltaSubject& file) {
  std::vector<OldVersion> versions;
  if (const auto known = old_.versions.find(file.entryPath); known != old_.versions.end()) {
    versions = known->second;
  }
  const auto& previous = file.previous;
  // Without a change of digest there is nothing to keep. The digest becomes part of a file name,
  // hence the check of its form.
  if (previous && previous->digest != file.current.digest && IsMd5Hex(previous->digest)) {
    std::error_code error;
    const fs::path copy = outputRoot_ / (NativeRelative(file.entryPath) + ".bz2");
    // The size must be read before error is looked at. A copy of another size than recorded is not
    // taken into the history.
    if (fs::file_size(copy, error) == previous->compressedSize && !error) {
      KeepPrevious(file);
      versions.insert(versions.begin(), {previous->digest, previous->compressedSize});
    }
  }
  // With a history of 3, known versions B, C, D and a previous version A, the result is A, B, C,
  // and D falls out. If a file returns to content B after A, B is skipped as the current version
  // and the result is A, C, D. Versions whose copy is missing or of the wrong size take up no
  // place.
  std::vector<OldVersion> kept;
  for (const OldVersion& v : versions) {
    const bool seen = std::ranges::find(kept, v.digest, &OldVersion::digest) != kept.end();
    if (kept.size() == settings_.history) break;
    if (!seen && v.digest != file.current.digest && CopyIntact(file.entryPath, v)) {
      kept.push_back(v);
    }
  }
  return kept;
}

// Matches on the two digests alone, since wanted carries no size or SHA-256 yet. The pointer leads
// into old_, which stays unchanged after construction.
const PublishedPatch* DeltaPublisher::Existing(const std::string& entryPath,
                                               const PublishedPatch& wanted) const {
  const auto known = old_.patches.find(entryPath);
  if (known == old_.patches.end()) return nullptr;
  for (const PublishedPatch& patch : known->second) {
    if (patch.oldDigest != wanted.oldDigest || patch.newDigest != wanted.newDigest) continue;
    std::error_code error;
    if (fs::file_size(PatchPath(entryPath, patch), error) == patch.size && !error) return &patch;
  }
  return nullptr;
}

void DeltaPublisher::Prepare(const std::vector<DeltaSubject>& files) {
  // new_ stays empty here, so with patches turned off RemoveStale clears away the recorded ones.
  if (settings_.history == 0) return;
  std::vector<Job> jobs;
  for (const DeltaSubject& file : files) {
    if (!IsSafeEntryPath(file.entryPath) || !IsMd5Hex(file.current.digest)) continue;
    const std::vector<OldVersion> versions = VersionsOf(file);
    if (versions.empty()) continue;
    new_.versions[file.entryPath] = versions;
    for (const OldVersion& version : versions) {
      // The patch's file name depends on the digests only, so the name can be built and measured
      // before the patch exists.
      const PublishedPatch wanted{version.digest, file.current.digest, 0, {}};
      const fs::path name = PatchPath(file.entryPath, wanted).filename();
      if (name.string().size() > kLongestName) continue;
      if (const PublishedPatch* patch = Existing(file.entryPath, wanted)) {
        new_.patches[file.entryPath].push_back(*patch);
      } else {
        // The job points into files, which outlives it, as the jobs are used up before Prepare
        // returns.
        jobs.push_back({&file, version});
      }
    }
  }
  MakeMissing(jobs);
  for (auto& [path, patches] : new_.patches) {
    // In the order of the versions, whichever were made this time.
    const auto& order = new_.versions[path];
    // Reused patches were added first and new ones after them, so the order is restored here. With
    // versions A, B, C and only A's patch newly made, the list B, C, A becomes A, B, C.
    std::ranges::sort(patches, {}, [&order](const PublishedPatch& p) {
      return std::ranges::find(order, p.oldDigest, &OldVersion::digest) - order.begin();
    });
  }
  for (const auto& [path, patches] : new_.patches) {
    for (const PublishedPatch& patch : patches) {
      ++summary_.patches;
      summary_.patchBytes += patch.size;
    }
  }
  for (const DeltaSubject& file : files) {
    if (const auto it = new_.patches.find(file.entryPath); it != new_.patches.end()) {
      // Each patch stands for one download of the whole copy: two patches to a file whose copy has
      // 1000 bytes count as 2000.
      summary_.wholeBytes += it->second.size() * file.current.compressedSize;
    }
  }
}

void DeltaPublisher::MakeMissing(const std::vector<Job>& jobs) {
  std::uint64_t total = 0;
  for (const Job& job : jobs) total += job.file->stamp.size;
  // One slot per job, sized beforehand, lets the threads write their results without a lock. The
  // loop after them runs in job order, so warnings and patches do not depend on which thread
  // finished first.
  std::vector<Made> made(jobs.size());
  {
    ProgressBar progress(jobs.size(), total);
    ParallelFor(jobs.size(), settings_.jobs, [&](std::size_t i) {
      made[i] = Make(jobs[i], i);
      progress.AddBytes(jobs[i].file->stamp.size);
      progress.AddFile();
    });
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!made[i].warning.empty()) summary_.warnings.push_back(made[i].warning);
    if (!made[i].patch) continue;
    const std::string& path = jobs[i].file->entryPath;
    const PublishedPatch& patch = *made[i].patch;
    // The staged name must be built from the same index as in Make, which wrote the file there.
    staged_.push_back({staging_.PathFor("patch-" + std::to_string(i)), PatchPath(path, patch)});
    new_.patches[path].push_back(patch);
    ++summary_.made;
  }
}

// Nothing when the old version cannot be had or the patch would cost a
// player more than the whole copy.
DeltaPublisher::Made DeltaPublisher::Make(const Job& job, std::size_t index) const {
  const DeltaSubject& file = *job.file;
  const fs::path old = staging_.PathFor("old-" + std::to_string(index));
  const fs::path staged = staging_.PathFor("patch-" + std::to_string(index));
  // Deletes the unpacked old version on every way out, exceptions included. It refers to old,
  // which is declared earlier and so is destroyed later.
  struct Cleanup {
    const fs::path& path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } cleanup{old};
  const std::string fault = Unpack(CopyPath(file.entryPath, job.from.digest), old, job.from.digest);
  if (!fault.empty()) {
    return {std::nullopt, "no patch for \"" + Printable(file.entryPath) + "\" from version " +
                              job.from.digest + ": " + fault};
  }
  const std::uint64_t size = MakePatchFile(old.string(), file.source.string(), staged.string());
  // Checked after the patch is made, because the source was being read until then. A change in
  // between could give a patch that leads to other content than the listed digest.
  if (StampOf(file.source) != file.stamp) {
    throw PublishError("\"" + Printable(file.entryPath) + "\" changed while it was published");
  }
  // Equal sizes count as no gain: a patch of 1000 bytes against a copy of 1000 is dropped. The
  // result has neither patch nor warning, so MakeMissing passes over it, and a later publish that
  // still has this version tries again.
  if (size >= file.current.compressedSize) {
    fs::remove(staged);
    return {};
  }
  return {PublishedPatch{job.from.digest, file.current.digest, size,
                         Sha256ToHex(Sha256File(staged.string()))},
          {}};
}

void DeltaPublisher::Install() const {
  // The qualified name is needed, as Install alone would find this member.
  for (const Staged& patch : staged_) tarn::publish::Install(patch.staged, patch.target);
}

void DeltaPublisher::Record(const DeltaHistory& history) const {
  fs::create_directories(historyRoot_);
  // The index is written in full to the staging area and only then installed, so formatting or
  // writing never works on the recorded one.
  const fs::path staged = staging_.Stage("history-index", FormatDeltaHistory(history));
  tarn::publish::Install(staged, historyRoot_ / kIndexName);
}

// The union may name files that are already gone or more versions than the history allows. The
// next publish copes with both, since VersionsOf and Existing look at the disk and VersionsOf cuts
// to the limit.
void DeltaPublisher::RecordWithStale() const { Record(MergedHistory(new_, old_)); }

std::vector<ListDelta> DeltaPublisher::Lines() const {
  std::vector<ListDelta> lines;
  for (const auto& [path, patches] : new_.patches) {
    for (const PublishedPatch& p : patches) {
      lines.push_back({path, p.oldDigest, p.newDigest, p.size, p.sha256});
    }
  }
  return lines;
}

// A file that is no longer published is absent from new_, so its patches and kept copies go as
// well. Recording new_ comes after these deletions: if they are cut short, the index on disk still
// names what is left.
void DeltaPublisher::RemoveStale() const {
  for (const auto& [path, patches] : old_.patches) {
    // The record is ours, but a path from it must not reach out either.
    if (!IsSafeEntryPath(path)) continue;
    const auto kept = new_.patches.find(path);
    for (const PublishedPatch& patch : patches) {
      if (kept != new_.patches.end() &&
          std::ranges::find(kept->second, patch) != kept->second.end()) {
        continue;
      }
      RemoveWithEmptyFolders(PatchPath(path, patch), outputRoot_);
    }
  }
  for (const auto& [path, versions] : old_.versions) {
    if (!IsSafeEntryPath(path)) continue;
    const auto kept = new_.versions.find(path);
    for (const OldVersion& version : versions) {
      if (kept != new_.versions.end() &&
          std::ranges::find(kept->second, version) != kept->second.end()) {
        continue;
      }
      RemoveWithEmptyFolders(CopyPath(path, version.digest), historyRoot_ / kCopiesName);
    }
  }
  Record(new_);
  RemoveUnrecorded();
}

// What a publish cut short kept without recording it.
void DeltaPublisher::RemoveUnrecorded() const {
  std::set<fs::path> known;
  for (const auto& [path, versions] : new_.versions) {
    for (const OldVersion& version : versions) known.insert(CopyPath(path, version.digest));
  }
  const fs::path copies = historyRoot_ / kCopiesName;
  std::error_code error;
  std::vector<fs::path> unknown;
  // With error passed, a copies folder that does not exist gives an empty walk. The files are
  // collected first because deleting during the walk could disturb the iterator.
  for (const auto& entry : fs::recursive_directory_iterator(copies, error)) {
    if (!entry.is_directory() && !known.contains(entry.path())) unknown.push_back(entry.path());
  }
  for (const fs::path& file : unknown) RemoveWithEmptyFolders(file, copies);
}

void DeltaPublisher::RemoveWithEmptyFolders(const fs::path& file, const fs::path& top) const {
  std::error_code error;
  fs::remove(file, error);
  // Climbs from the file's folder towards top and stops at the first folder that cannot be
  // removed, which is how one that still holds something ends the loop. top itself is kept.
  for (fs::path folder = file.parent_path(); folder != top && folder != outputRoot_;
       folder = folder.parent_path()) {
    if (!fs::remove(folder, error) || error) break;
  }
}

}  // namespace tarn::publish
