/*
 * Compares the listed files with those on disk and queues the ones that differ. All lines are
 * split first, so that the usable paths can be handed over for hashing in one go; a second loop
 * then walks the lines in list order, matches each to its digest and either skips, queues or fails
 * it. A fault in one line becomes a failure entry and does not stop the rest.
 */
#include "update/run/CheckPass.h"

#include <optional>

#include "support/Md5.h"
#include "support/RunLog.h"
#include "update/install/LocalDigests.h"
#include "update/list/EntryPath.h"

namespace tarn {
namespace {

// A line's fields, or why the line cannot be used; named by its path, or
// whole when it has none.
struct SplitLine {
  // Empty exactly when Fault holds the reason.
  std::optional<EntryFields> Fields;
  std::string Name;
  std::string Fault;
};

SplitLine Split(const std::string& line) {
  EntryFields fields;
  try {
    fields = SplitEntryLine(line);
  } catch (const EDamagedEntry& error) {
    return {std::nullopt, line, error.Message()};
  }
  if (!IsSafeEntryPath(fields.Path)) {
    return {std::nullopt, fields.Path, "Unsafe path in patch list: " + fields.Path};
  }
  // Copied out before fields is moved from on the next line.
  std::string name = fields.Path;
  return {std::move(fields), std::move(name), {}};
}

// The log gets the full fault; the returned text for the player names only the entry.
std::string Failure(const std::string& name, const std::string& fault) {
  LogLine("list entry not used: " + fault);
  return "damaged list entry: " + name;
}

}  // namespace

CheckResult CheckSection(GFilesThread& reports, const std::string& gameDir,
                         const std::vector<std::string>& lines, const ListSha256& strong,
                         const TDownloadClashes& clashes) {
  CheckResult found;
  if (lines.empty()) return found;
  reports.SetStatus("Checking files..", reports.DetailText);
  // Positions run from 0 to one less than the line count, so 5 lines give a maximum of 4.
  reports.SetOverallMax(static_cast<std::int32_t>(lines.size()) - 1);
  std::vector<SplitLine> split;
  split.reserve(lines.size());
  std::vector<std::string> paths;
  for (const auto& line : lines) {
    split.push_back(Split(line));
    if (split.back().Fields) paths.push_back(gameDir + split.back().Fields->Path);
  }
  // Hashing runs on every core while the reports go out in list order.
  TLocalDigests local(std::move(paths));
  // Counts only lines with usable fields, since only those gave a path to hash. With a good, a bad
  // and a good line, the third has i = 2 but digest 1.
  std::size_t hashed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    reports.SetOverallPosition(static_cast<std::int32_t>(i));
    const auto& fields = split[i].Fields;
    const std::string& name = split[i].Name;
    reports.SetStatus("Checking..", " " + name);
    if (!fields) {
      found.Failures.push_back(Failure(name, split[i].Fault));
      continue;
    }
    // Must run once for every usable line before any later skip, or the following lines would get
    // another file's digest.
    const auto localFile = local.Get(hashed++);
    if (localFile.Exists && SameDigest(localFile.Md5, fields->Digest)) continue;
    // Asked only about files that differ, because a file that is up to date is not downloaded and
    // can overwrite nothing.
    if (const std::string overwritten = clashes.Overwritten(fields->Path); !overwritten.empty()) {
      found.Failures.push_back(Failure(
          name, "the download of " + fields->Path + " would overwrite the listed " + overwritten));
      continue;
    }
    try {
      const auto sha256 = strong.find(fields->Path);
      // ReadEntrySize throws while the entry is still being built, before anything is pushed, so
      // Queued and LocalMd5 stay the same length and match by index.
      found.Queued.push_back({fields->Path, fields->Digest, ReadEntrySize(*fields),
                              sha256 == strong.end() ? std::string() : sha256->second});
      found.LocalMd5.push_back(localFile.Exists ? localFile.Md5 : std::string());
      LogLine("queued " + fields->Path);
    } catch (const EDamagedEntry& error) {
      found.Failures.push_back(Failure(name, error.Message()));
    }
  }
  reports.SetOverallPosition(0);
  reports.SetStatus("", "");
  return found;
}

}  // namespace tarn
