/*
 * Brings an output directory up to date with a game directory. Publish loads the signing key,
 * makes the plan and hands both to a Publisher, which compresses changed files in parallel into
 * the staging folder and then renames copies, state and list into place. What is known of each
 * copy sits in results_, one slot per planned file, from which state, list and counts are built.
 * The order of the steps matters: copies go in before the list that names them, and stale ones go
 * away after it.
 */
#include "tools/publisher/Publisher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <numeric>

#include "tools/publisher/BZip2Writer.h"
#include "tools/publisher/CompressFile.h"
#include "tools/publisher/ListText.h"
#include "tools/publisher/NameRules.h"
#include "tools/publisher/ParallelFor.h"
#include "tools/publisher/ProgressBar.h"
#include "tools/publisher/PublishPlan.h"
#include "tools/publisher/ReservedNames.h"
#include "tools/publisher/SigningKey.h"
#include "tools/publisher/Staging.h"
#include "update/list/EntryPath.h"
#include "update/list/SignedListContent.h"

namespace tarn::publish {
namespace fs = std::filesystem;

namespace {

// The launcher reads the size field as a 32-bit signed number.
constexpr std::uint64_t kLargestListedSize = std::numeric_limits<std::int32_t>::max();

// Named by the file's index in the plan, so that files of the same name in different folders
// cannot collide in the flat staging folder.
std::string StagedCopyName(std::size_t index) { return std::to_string(index) + ".bz2"; }

unsigned Jobs(const PublishOptions& options) {
  return options.jobs != 0 ? options.jobs : AvailableProcessors();
}

// Higher than the last one. A signed list's serial is also never below the
// clock's seconds, so that a lost state file or a fresh output directory
// cannot take launchers back below what they accepted; an unsigned publish
// keeps its output the same for the same tree.
std::uint64_t NextSerial(std::uint64_t last, bool signing, std::chrono::sys_seconds now) {
  // Signed, with a last serial of 41 and the clock at 1,700,000,000, the next serial is
  // 1,700,000,000, and a second publish within that second gets 1,700,000,001; unsigned, 41 gives
  // 42. A clock before 1970 counts as 0, as a negative count would turn into a huge unsigned
  // serial.
  if (!signing) return last + 1;
  return std::max<std::uint64_t>(last + 1, static_cast<std::uint64_t>(std::max<std::int64_t>(
                                               now.time_since_epoch().count(), 0)));
}

std::chrono::sys_seconds Now() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// The copy's path in the output, as an operator finds it there.
std::string CopyName(const PlannedFile& file, const fs::path& outputRoot) {
  return Printable(file.copy.lexically_relative(outputRoot).generic_string());
}

// Launchers with a PublicKey would refuse every list from now on.
void RefuseToDropSignature(const PublishOptions& options, const PublishPlan& plan) {
  if (!options.signingKey.empty() || !fs::exists(plan.outputRoot / kSignatureName)) return;
  throw PublishError("the last publish into " + options.outputDir.string() +
                     " was signed: give --sign KEYFILE, as launchers with a PublicKey refuse "
                     "an unsigned list; to stop signing, delete " +
                     (options.outputDir / kSignatureName).string() + " first");
}

// Carries out one plan. Members are initialised in the order of their declaration, so plan_ must
// stay ahead of staging_ and deltas_, which take its outputRoot, and staging_ ahead of deltas_.
// The options are held by reference and must outlive the object.
class Publisher {
 public:
  Publisher(const PublishOptions& options, PublishPlan plan, std::optional<SigningKey> key)
      : options_(options),
        plan_(std::move(plan)),
        key_(std::move(key)),
        staging_(plan_.outputRoot),
        deltas_(plan_.outputRoot, staging_, {options.deltaHistory, Jobs(options)}) {
    // One reading of the clock serves both serial and expiry: with 30 days, expires is exactly
    // 2,592,000 seconds after it.
    const std::chrono::sys_seconds now = Now();
    summary_.rev = options.rev;
    summary_.serial = NextSerial(plan_.lastSerial, key_.has_value(), now);
    if (key_) {
      summary_.publicKey = FormatPublicKey(key_->PublicKey());
      summary_.channel = options.channel.empty() ? std::string(kDefaultChannel) : options.channel;
      if (options.expiresDays) {
        summary_.expires = now + std::chrono::days(*options.expiresDays);
      }
    }
  }

  // Good for one call, hence the &&: the staged files are moved away and the counts in summary_
  // add up.
  PublishSummary Run() && {
    CompressChanged();
    // Before the new copies replace the last publish's.
    deltas_.Prepare(DeltaSubjects());
    InstallCopies();
    deltas_.Install();
    // Recorded before the list goes up, so that a publish cut short after it
    // still knows every copy there is to remove later.
    WriteState(WithStale(NewState()));
    deltas_.RecordWithStale();
    InstallList();
    RemoveStaleCopies();
    deltas_.RemoveStale();
    // Drops the stale entries from the record once their copies have been dealt with. With A and B
    // published before and A and C now, the earlier state held A, B and C, and this one holds A
    // and C.
    WriteState(NewState());
    summary_.deltas = deltas_.Summary();
    return summary_;
  }

 private:
  // Largest first, so that one big file does not start last and run alone.
  std::vector<std::size_t> CompressionOrder() const {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < plan_.files.size(); ++i) {
      if (!plan_.files[i].keepCopy) order.push_back(i);
    }
    // Sizes 5, 900 and 40 give the order 1, 2, 0; files of equal size keep the plan's order.
    std::ranges::stable_sort(order, std::greater{},
                             [this](std::size_t i) { return plan_.files[i].game.stamp.size; });
    return order;
  }

  void CompressChanged() {
    const std::vector<std::size_t> order = CompressionOrder();
    const std::uint64_t total = std::accumulate(
        order.begin(), order.end(), std::uint64_t{0},
        [this](std::uint64_t sum, std::size_t i) { return sum + plan_.files[i].game.stamp.size; });
    // Sized before the jobs start, so that each job writes its own slot without a lock and no slot
    // moves. Slots of kept files stay blank until InstallCopies.
    results_.resize(plan_.files.size());
    ProgressBar progress(order.size(), total);
    ParallelFor(order.size(), Jobs(options_), [&](std::size_t n) {
      const std::size_t i = order[n];
      const PlannedFile& file = plan_.files[i];
      const CompressedCopy copy =
          CompressFile(file.game.source, staging_.PathFor(StagedCopyName(i)),
                       [&](std::size_t bytes) { progress.AddBytes(bytes); });
      // The limit is on the compressed size, which is what the list carries. 2,147,483,647 bytes
      // still pass; one more throws, before InstallCopies has replaced a copy in the output.
      if (copy.compressedSize > kLargestListedSize) {
        throw PublishError("\"" + Printable(file.game.entryPath) + "\": its copy has " +
                           std::to_string(copy.compressedSize) +
                           " bytes, more than the launcher can take (" +
                           std::to_string(kLargestListedSize) + ")");
      }
      results_[i] = PublishedFile{file.game.stamp, copy.digest, copy.sha256, copy.compressedSize,
                                  copy.copySha256};
      progress.AddFile();
    });
    summary_.filesCompressed = order.size();
    summary_.bytesCompressed = total;
  }

  // Completes results_: a kept file takes over its previous record, so keepCopy requires previous
  // to be set, while the others have their staged copy renamed over the old one.
  void InstallCopies() {
    for (std::size_t i = 0; i < plan_.files.size(); ++i) {
      PlannedFile& file = plan_.files[i];
      if (file.keepCopy) {
        results_[i] = *file.previous;
      } else {
        Install(staging_.PathFor(StagedCopyName(i)), file.copy);
      }
      if (file.fault != CopyFault::kNone) {
        summary_.rebuilt.push_back({file.fault, CopyName(file, plan_.outputRoot)});
      }
      Count(file, results_[i]);
    }
  }

  // Each file falls into one of added, changed or unchanged, so the three add up to files. The
  // digest decides, not the stamp: a file compressed again with the same digest is unchanged,
  // though it also counts in filesCompressed.
  void Count(const PlannedFile& file, const PublishedFile& result) {
    ++summary_.files;
    summary_.bytes += file.game.stamp.size;
    summary_.compressedBytes += result.compressedSize;
    if (!file.previous) {
      ++summary_.added;
    } else if (file.previous->digest != result.digest) {
      ++summary_.changed;
    } else {
      ++summary_.unchanged;
    }
  }

  std::vector<DeltaSubject> DeltaSubjects() const {
    std::vector<DeltaSubject> subjects;
    subjects.reserve(plan_.files.size());
    for (std::size_t i = 0; i < plan_.files.size(); ++i) {
      const PlannedFile& file = plan_.files[i];
      // This runs before InstallCopies, when a kept file's slot in results_ is still blank, so its
      // record has to come from previous.
      const PublishedFile& current = file.keepCopy ? *file.previous : results_[i];
      subjects.push_back(
          {file.game.entryPath, file.game.source, file.game.stamp, file.previous, current});
    }
    return subjects;
  }

  PublishState NewState() const {
    PublishState state;
    for (std::size_t i = 0; i < plan_.files.size(); ++i) {
      state.emplace(plan_.files[i].game.entryPath, results_[i]);
    }
    return state;
  }

  // insert leaves existing entries alone, so a path in both keeps its new record and only the
  // missing ones come from the previous state.
  PublishState WithStale(PublishState state) const {
    state.insert(plan_.previous.begin(), plan_.previous.end());
    return state;
  }

  void WriteState(const PublishState& state) const {
    Install(staging_.Stage(kStateName, FormatState(state, summary_.serial)),
            plan_.outputRoot / kStateName);
  }

  // All staged first, then renamed one right after the other: the
  // signature before the list it signs, files.lst before the compressed one
  // that clients read, which thus comes last of all.
  void InstallList() const {
    const std::string text = FormatList(ListOf());
    const fs::path stagedList = staging_.Stage(kListName, text);
    const fs::path stagedCompressed = staging_.PathFor(kCompressedListName);
    BZip2Writer compressed(stagedCompressed);
    compressed.Write(text);
    compressed.Finish();
    if (key_) {
      // The signature covers the plain text of the list, not the bytes of the compressed file.
      const ListSignature signature = key_->Sign(text);
      const std::string_view bytes(reinterpret_cast<const char*>(signature.data()),
                                   signature.size());
      Install(staging_.Stage(kSignatureName, bytes), plan_.outputRoot / kSignatureName);
    }
    Install(stagedList, plan_.outputRoot / kListName);
    Install(stagedCompressed, plan_.outputRoot / kCompressedListName);
  }

  // Serial, channel and expiry are set only with a key. The entries need results_ complete, so
  // InstallCopies must have run.
  ListContent ListOf() const {
    ListContent list;
    list.rev = options_.rev;
    if (key_) {
      list.serial = summary_.serial;
      list.channel = summary_.channel;
      if (summary_.expires) list.expires = summary_.expires->time_since_epoch().count();
    }
    list.deltas = deltas_.Lines();
    for (std::size_t i = 0; i < plan_.files.size(); ++i) {
      const PlannedFile& file = plan_.files[i];
      ListEntry entry{file.game.entryPath, results_[i].digest, results_[i].compressedSize,
                      results_[i].sha256};
      switch (file.block) {
        case Block::kSelf:
          list.self = std::move(entry);
          break;
        case Block::kCritical:
          list.critical.push_back(std::move(entry));
          break;
        case Block::kNormal:
          list.normal.push_back(std::move(entry));
          break;
      }
    }
    return list;
  }

  void RemoveStaleCopies() {
    for (const auto& [entryPath, published] : plan_.previous) {
      // The search relies on plan_.files being sorted by entry path; out of order, a listed file
      // could be missed and its copy deleted.
      const bool listed = std::ranges::binary_search(
          plan_.files, entryPath, {},
          [](const PlannedFile& f) -> const auto& { return f.game.entryPath; });
      // The state file is ours, but a path from it must not reach out either.
      if (listed || !IsSafeEntryPath(entryPath)) continue;
      // The entry "data\maps\a.dat" has its copy at "data/maps/a.dat.bz2" below the output root.
      std::string relative = entryPath;
      std::ranges::replace(relative, '\\', '/');
      RemoveWithEmptyFolders(plan_.outputRoot / (relative + std::string(kCompressedSuffix)));
      ++summary_.removed;
    }
  }

  // Climbs from the copy's folder towards the output root, where the loop ends, so the copy must
  // lie below it. A folder that still holds something is not removed but sets error, which stops
  // the climb.
  void RemoveWithEmptyFolders(const fs::path& copy) const {
    std::error_code error;
    fs::remove(copy, error);
    for (fs::path folder = copy.parent_path(); folder != plan_.outputRoot;
         folder = folder.parent_path()) {
      if (!fs::remove(folder, error) || error) break;
    }
  }

  const PublishOptions& options_;
  PublishPlan plan_;
  std::optional<SigningKey> key_;
  Staging staging_;
  DeltaPublisher deltas_;
  std::vector<PublishedFile> results_;  // by index of plan_.files
  PublishSummary summary_;
};

// 1,572,864 bytes give "1.5 MiB". Even the largest 64-bit count needs only 20 characters, so the
// buffer holds it.
std::string MiB(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::string Files(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string DeltaLines(const DeltaSummary& d) {
  std::string text;
  for (const std::string& warning : d.warnings) text += "warning: " + warning + "\n";
  if (d.patches == 0) return text;
  return text + "deltas: " + std::to_string(d.patches) +
         (d.patches == 1 ? " patch, " : " patches, ") + MiB(d.patchBytes) + " instead of " +
         MiB(d.wholeBytes) + " (made " + std::to_string(d.made) + ")\n";
}

}  // namespace

PublishSummary Publish(const PublishOptions& options) {
  // A key that cannot be used stops the publish before anything is written.
  std::optional<SigningKey> key;
  if (!options.signingKey.empty()) key = SigningKey::Load(options.signingKey);
  PublishPlan plan = MakePlan(options);
  RefuseToDropSignature(options, plan);
  // The staging folder is created only here, after the key, the plan and the signature check have
  // all passed.
  return Publisher(options, std::move(plan), std::move(key)).Run();
}

// In UTC, as "2024-06-10 14:03:00 UTC".
std::string UtcTime(std::chrono::sys_seconds time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

// Takes each fault other than kMissing as damage, which works because InstallCopies records no
// file without a fault.
std::string RebuiltLines(const std::vector<RebuiltCopy>& rebuilt) {
  std::string lines;
  for (const auto& copy : rebuilt) {
    lines +=
        copy.fault == CopyFault::kMissing ? "rebuilt missing copy: " : "rebuilt damaged copy: ";
    lines += copy.name + "\n";
  }
  return lines;
}

std::string SignedLine(const PublishSummary& s) {
  if (s.publicKey.empty()) return {};
  return "signed, Serial " + std::to_string(s.serial) + ", channel " + s.channel +
         (s.expires ? ", expires " + UtcTime(*s.expires) : std::string()) +
         ", for launchers with PublicKey=" + s.publicKey + "\n";
}

std::string FormatSummary(const PublishSummary& s) {
  return RebuiltLines(s.rebuilt) + "Published " + Files(s.files) + ", " + MiB(s.bytes) + " (" +
         MiB(s.compressedBytes) + " compressed), Rev " + std::to_string(s.rev) + "\n" + "added " +
         std::to_string(s.added) + ", changed " + std::to_string(s.changed) + ", removed " +
         std::to_string(s.removed) + ", unchanged " + std::to_string(s.unchanged) +
         "; compressed " + Files(s.filesCompressed) + " (" + MiB(s.bytesCompressed) + ")\n" +
         SignedLine(s) + DeltaLines(s.deltas);
}

}  // namespace tarn::publish
