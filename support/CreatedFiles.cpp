#include "support/CreatedFiles.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "platform/os/Mutex.h"
#include "platform/os/Paths.h"
#include "platform/os/ProcessLock.h"
#include "support/CreatedFilesRecord.h"
#include "support/RunLog.h"
#include "support/Sha256File.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A run of many files adds a few lines for each: past this many, the record
// is rewritten with the names it still holds.
constexpr std::size_t kRewriteEvery = 10000;

std::string RecordName(const fs::path& folder) {
  const std::string text = folder.string();
  Sha256Hasher hasher;
  hasher.Update(text.data(), text.size());
  return "created-" + Sha256ToHex(hasher.Final());
}

// "/home/u/game/" and "/home/u/game" alike give "/home/u/game".
fs::path NormalFolder(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// file relative to folder when it lies below it.
std::optional<fs::path> NameInside(const fs::path& folder, const fs::path& file) {
  const fs::path normal = file.lexically_normal();
  if (!normal.is_absolute()) return std::nullopt;
  auto at = normal.begin();
  for (const auto& part : folder) {
    if (at == normal.end() || *at != part) return std::nullopt;
    ++at;
  }
  fs::path name;
  for (; at != normal.end(); ++at) name /= *at;
  if (!IsPlainRelativeName(name)) return std::nullopt;
  return name;
}

// Anything at the name, a dangling link too; a name that cannot be looked
// at counts as there.
bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Removes one file an earlier run created; true when it is gone.
bool RemoveLeftover(const fs::path& path) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (!fs::exists(status)) return true;
  // The launcher never records a folder: whatever stands there now is not its own.
  if (fs::is_directory(status)) return true;
  if (fs::remove(path, error)) {
    LogLine("removed left-over " + path.string());
    return true;
  }
  LogLine("left-over not removed: " + path.string() + ": " + error.message());
  return false;
}

// The process's record, bound to one game folder for one run.
class TRecord {
 public:
  void Begin(const fs::path& gameFolder);
  void End();
  void Note(TRecordChange change, const fs::path& file);
  void Sweep(const std::set<fs::path>& keep);

 private:
  bool TakeFolder(const fs::path& state, const std::string& name);
  void Unbind();
  void StartLines(const std::set<fs::path>& names);
  void OpenForAppending();
  void Append(TRecordChange change, const fs::path& name);

  TMutex mutex_;
  bool bound_ = false;
  fs::path folder_;
  fs::path record_;
  std::unique_ptr<TProcessLock> lock_;   // held while bound: one process per folder
  std::unique_ptr<TFileStream> append_;  // the record, open at its end
  std::set<fs::path> earlier_;           // left by earlier runs, not yet removed
  std::set<fs::path> current_;           // created by this run, not yet gone
  std::size_t appended_ = 0;             // lines since the record was rewritten
  bool appendFailed_ = false;
};

TRecord gRecord;

void TRecord::Begin(const fs::path& gameFolder) {
  const std::lock_guard guard(mutex_);
  Unbind();
  const fs::path state = StateFolder();
  // Without a home there is nowhere to keep it: nothing is recorded or removed.
  if (!gameFolder.is_absolute() || !state.is_absolute()) return;
  folder_ = NormalFolder(gameFolder);
  try {
    bound_ = TakeFolder(state, RecordName(folder_));
  } catch (const std::exception& error) {
    LogLine("record of created files not kept: " + record_.string() + ": " + error.what());
    lock_.reset();
    append_.reset();
  }
}

// Locks the folder's record, reads what earlier runs left and starts this
// run's lines after it; false when another launcher holds the folder.
bool TRecord::TakeFolder(const fs::path& state, const std::string& name) {
  std::error_code error;
  fs::create_directories(state, error);
  record_ = state / name;
  lock_ = TProcessLock::TryTake(state / (name + ".lock"));
  if (!lock_) {
    LogLine("another launcher is working in " + folder_.string() +
            ": this run records no files and removes no left-overs");
    return false;
  }
  const TRecordContent content = ReadRecord(record_);
  if (content.DamagedLines > 0) {
    LogLine("record of created files: " + std::to_string(content.DamagedLines) +
            " damaged lines ignored in " + record_.string());
  }
  earlier_ = content.Created;
  current_.clear();
  appendFailed_ = false;
  // One line per name again: the record does not grow from run to run.
  StartLines(earlier_);
  return true;
}

// Rewrites the record as names alone and appends after them. The record is
// closed for the rewrite (Windows replaces no file that is open) and opened
// again whether or not the rewrite took: a failed one leaves the old record,
// still good to append to.
void TRecord::StartLines(const std::set<fs::path>& names) {
  append_.reset();
  std::exception_ptr failed;
  try {
    RewriteRecord(record_, names);
  } catch (...) {
    failed = std::current_exception();
  }
  OpenForAppending();
  appended_ = 0;
  if (failed) std::rethrow_exception(failed);
}

void TRecord::OpenForAppending() {
  append_ = std::make_unique<TFileStream>(FromNativePath(record_), TFileMode::fmOpenReadWrite);
  append_->Seek(0, TSeekOrigin::soEnd);
}

void TRecord::End() {
  const std::lock_guard guard(mutex_);
  Unbind();
}

void TRecord::Unbind() {
  if (!bound_) return;
  bound_ = false;
  append_.reset();
  std::set<fs::path> kept;
  for (const auto* names : {&earlier_, &current_}) {
    for (const auto& name : *names) {
      if (Exists(folder_ / name)) kept.insert(name);
    }
  }
  try {
    RewriteRecord(record_, kept);
  } catch (const std::exception& error) {
    LogLine("record of created files not rewritten: " + record_.string() + ": " + error.what());
  }
  earlier_.clear();
  current_.clear();
  lock_.reset();
}

void TRecord::Note(TRecordChange change, const fs::path& file) {
  const std::lock_guard guard(mutex_);
  if (!bound_) return;
  const auto name = NameInside(folder_, file);
  if (!name) return;
  if (change == TRecordChange::Created) {
    current_.insert(*name);
  } else if (current_.erase(*name) + earlier_.erase(*name) == 0) {
    return;  // never noted: nothing to forget
  }
  Append(change, *name);
}

// One write per line, before the file is created: a kill at any point
// cannot cut the line or lose it, and a line another thread adds cannot land
// inside it. Not synced line by line (milliseconds per file on many disks):
// a power cut can at worst lose the last lines, and then a file they name
// stays behind as a left-over, or a name already gone is looked for again.
void TRecord::Append(TRecordChange change, const fs::path& name) {
  const std::string line = RecordLine(change, name);
  try {
    // Not open when a rewrite could not open it again.
    if (append_ == nullptr) OpenForAppending();
    append_->Write(line.data(), line.size());
  } catch (const EInOutError& error) {
    if (!appendFailed_) {
      appendFailed_ = true;
      LogLine("record of created files cannot be written: " + record_.string() + ": " +
              error.Message());
    }
  }
  if (++appended_ < kRewriteEvery) return;
  std::set<fs::path> held = earlier_;
  held.insert(current_.begin(), current_.end());
  try {
    StartLines(held);
  } catch (const std::exception& error) {
    appended_ = 0;
    LogLine("record of created files not rewritten: " + record_.string() + ": " + error.what());
  }
}

void TRecord::Sweep(const std::set<fs::path>& keep) {
  const std::lock_guard guard(mutex_);
  if (!bound_) return;
  for (auto it = earlier_.begin(); it != earlier_.end();) {
    const fs::path& name = *it;
    // Created again by this run: its own now, and its line stays.
    if (current_.contains(name)) {
      it = earlier_.erase(it);
      continue;
    }
    if (!keep.contains(name) && !RemoveLeftover(folder_ / name)) {
      ++it;
      continue;
    }
    Append(TRecordChange::Gone, name);
    it = earlier_.erase(it);
  }
}

// The record is a help for later runs: whatever goes wrong with it is
// logged and never stops the run. At worst a file is left behind, or looked
// for and not found.
template <class F>
void Guarded(const char* what, F&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    LogLine(std::string("record of created files: ") + what + ": " + error.what());
  } catch (...) {
    LogLine(std::string("record of created files: ") + what + ": unknown error");
  }
}

}  // namespace

void BeginCreatedFiles(const fs::path& gameFolder) {
  Guarded("not kept", [&] { gRecord.Begin(gameFolder); });
}

void EndCreatedFiles() {
  Guarded("not closed", [] { gRecord.End(); });
}

void NoteCreating(const fs::path& file) {
  Guarded("not noted", [&] { gRecord.Note(TRecordChange::Created, file); });
}

void NoteGone(const fs::path& file) {
  Guarded("not noted", [&] { gRecord.Note(TRecordChange::Gone, file); });
}

void RemoveLeftByEarlierRuns(const std::set<fs::path>& keep) {
  Guarded("left-overs not removed", [&] { gRecord.Sweep(keep); });
}

}  // namespace tarn
