/*
 * Works out what a publish will do before anything is written. MakePlan checks the two
 * directories, scans the game tree and stops if names were refused; then it joins each game file
 * with its record from the last publish, gives it a block and decides whether the old compressed
 * copy may stay. CheckKeptCopies comes last, as it needs the finished entries.
 */
#include "tools/publisher/PublishPlan.h"

#include <algorithm>

#include "tools/publisher/KeptCopies.h"
#include "tools/publisher/NameRules.h"
#include "tools/publisher/ParallelFor.h"
#include "tools/publisher/Pattern.h"
#include "tools/publisher/PublishErrors.h"
#include "tools/publisher/ReservedNames.h"

namespace tarn::publish {
namespace fs = std::filesystem;

namespace {

// Returns the resolved output path. Links are resolved in both paths first, as comparing the texts
// given would miss an output that reaches the game directory through a link.
fs::path CheckedOutputRoot(const PublishOptions& options) {
  std::error_code error;
  const fs::path game = fs::canonical(options.gameDir, error);
  if (error || !fs::is_directory(game)) {
    throw PublishError("the game directory " + options.gameDir.string() + " is not a directory");
  }
  // weakly_canonical, since the output directory need not exist yet: it resolves the part that
  // does and keeps the rest.
  fs::path output = fs::weakly_canonical(fs::absolute(options.outputDir));
  if (IsWithin(output, game)) {
    throw PublishError("the output directory " + options.outputDir.string() +
                       " must not lie inside the game directory");
  }
  if (IsWithin(game, output)) {
    throw PublishError("the game directory must not lie inside the output directory " +
                       options.outputDir.string());
  }
  if (fs::exists(output) && !fs::is_directory(output)) {
    throw PublishError("the output directory " + options.outputDir.string() +
                       " is not a directory");
  }
  return output;
}

std::string NativeRelative(std::string entryPath) {
  std::ranges::replace(entryPath, '\\', '/');
  return entryPath;
}

Block BlockOf(const GameFile& file, const PublishOptions& options,
              const std::vector<FilePattern>& critical) {
  // Tested before the patterns, so the launcher lands in the self block even when a pattern such
  // as "*" matches it too.
  if (!options.selfName.empty() && file.entryPath == options.selfName) return Block::kSelf;
  const std::string path = NativeRelative(file.entryPath);
  const bool isCritical =
      std::ranges::any_of(critical, [&](const FilePattern& p) { return p.Matches(path); });
  return isCritical ? Block::kCritical : Block::kNormal;
}

void CheckSelf(const PublishOptions& options, const GameTree& tree,
               std::vector<std::string>& refusals) {
  if (options.selfName.empty()) return;
  const std::string quoted = "--self \"" + Printable(options.selfName) + "\": ";
  if (const auto problem = SelfNameProblem(options.selfName); !problem.empty()) {
    refusals.push_back(quoted + problem);
  } else if (!std::ranges::binary_search(tree.files, options.selfName, {}, &GameFile::entryPath)) {
    // The search relies on tree.files being sorted by entry path.
    refusals.push_back(quoted + "no such file at the top of the game directory");
  }
}

// The copy of the last publish may serve again when the game file is
// untouched since and that publish recorded all the digests it needs;
// CheckKeptCopies then looks at the copy itself.
bool CopyMayServe(const PlannedFile& file) {
  // Records read from an older state file lack digests, so such copies are compressed again even
  // when the stamp agrees.
  return file.previous && file.previous->stamp == file.game.stamp &&
         !file.previous->sha256.empty() && !file.previous->copySha256.empty();
}

}  // namespace

PublishPlan MakePlan(const PublishOptions& options) {
  PublishPlan plan;
  plan.outputRoot = CheckedOutputRoot(options);
  GameTree tree = ScanGameTree(options.gameDir);
  // Adds to the refusals of the scan, so one run reports both kinds together.
  CheckSelf(options, tree, tree.refusals);
  if (!tree.refusals.empty()) throw RefusedNames(std::move(tree.refusals));

  const std::vector<FilePattern> critical(options.criticalPatterns.begin(),
                                          options.criticalPatterns.end());
  SavedState saved = LoadState(plan.outputRoot / kStateName);
  plan.previous = std::move(saved.files);
  plan.lastSerial = saved.serial;
  for (GameFile& game : tree.files) {
    PlannedFile file;
    file.block = BlockOf(game, options, critical);
    file.copy = plan.outputRoot / (NativeRelative(game.entryPath) + std::string(kCompressedSuffix));
    // Looked up before game is moved from below, as the move may leave entryPath empty.
    if (const auto it = plan.previous.find(game.entryPath); it != plan.previous.end()) {
      file.previous = it->second;
    }
    file.game = std::move(game);
    // Reads file.game and file.previous, so both must be set by now.
    file.keepCopy = CopyMayServe(file);
    plan.files.push_back(std::move(file));
  }
  CheckKeptCopies(plan.files, options.jobs != 0 ? options.jobs : AvailableProcessors());
  return plan;
}

}  // namespace tarn::publish
