#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/publisher/DeltaHistory.h"
#include "tools/publisher/FileStamp.h"
#include "tools/publisher/ListText.h"
#include "tools/publisher/PublishState.h"
#include "tools/publisher/Staging.h"

namespace tarn::publish {

// One file of this publish, as far as patches go.
struct DeltaSubject {
  std::string entryPath;
  std::filesystem::path source;           // the game file
  FileStamp stamp;                        // as it was when its copy was made
  std::optional<PublishedFile> previous;  // the last publish's, if any
  PublishedFile current;                  // what this publish lists
};

struct DeltaSettings {
  unsigned history = 3;  // older versions patched from; 0: no patches
  unsigned jobs = 1;
};

struct DeltaSummary {
  std::size_t patches = 0;            // listed
  std::uint64_t patchBytes = 0;       // of the listed patches together
  std::uint64_t wholeBytes = 0;       // of the compressed copies they stand for
  std::size_t made = 0;               // this time; the others were kept
  std::vector<std::string> warnings;  // old versions that could not be used
};

// Direct patches to the current version of every file from each of its
// last few published versions (never chains: a player three versions
// behind fetches one patch). The previous version's compressed copy is
// kept in a history folder of the output when a file changes, and dropped
// once it falls out of the history; patches live beside the compressed
// copies, named by both versions (DeltaPatchPath), and are removed with
// the version they start from.
class DeltaPublisher {
 public:
  DeltaPublisher(const std::filesystem::path& outputRoot, const Staging& staging,
                 DeltaSettings settings);

  // Keeps the last publish's copies of files that changed and stages the
  // patches the new list names that are not in the output already. Must
  // run before the new copies replace the old ones.
  void Prepare(const std::vector<DeltaSubject>& files);
  // Puts the staged patches in place.
  void Install() const;
  // Records everything old and new, before the list goes up, so that a
  // publish cut short after this still knows what to remove next time.
  void RecordWithStale() const;
  // What the list names.
  std::vector<ListDelta> Lines() const;
  // Removes patches and old versions no longer named, then records the
  // history as it now is.
  void RemoveStale() const;

  const DeltaSummary& Summary() const { return summary_; }

 private:
  struct Job {
    const DeltaSubject* file;
    OldVersion from;
  };
  struct Made {
    std::optional<PublishedPatch> patch;
    std::string warning;  // why there is none, when it is worth saying
  };
  struct Staged {
    std::filesystem::path staged;
    std::filesystem::path target;
  };

  std::vector<OldVersion> VersionsOf(const DeltaSubject& file);
  void KeepPrevious(const DeltaSubject& file) const;
  bool CopyIntact(const std::string& entryPath, const OldVersion& version) const;
  const PublishedPatch* Existing(const std::string& entryPath, const PublishedPatch& wanted) const;
  Made Make(const Job& job, std::size_t index) const;
  void MakeMissing(const std::vector<Job>& jobs);
  std::filesystem::path CopyPath(const std::string& entryPath, const std::string& digest) const;
  std::filesystem::path PatchPath(const std::string& entryPath, const PublishedPatch& patch) const;
  void Record(const DeltaHistory& history) const;
  void RemoveUnrecorded() const;
  void RemoveWithEmptyFolders(const std::filesystem::path& file,
                              const std::filesystem::path& top) const;

  std::filesystem::path outputRoot_;
  std::filesystem::path historyRoot_;
  const Staging& staging_;
  DeltaSettings settings_;
  DeltaHistory old_;
  DeltaHistory new_;
  std::vector<Staged> staged_;
  DeltaSummary summary_;
};

}  // namespace tarn::publish
