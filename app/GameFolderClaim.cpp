/*
 * Decides which launcher may work a game folder, by a process lock in the state folder whose name
 * is an MD5 digest of the folder's path. ClaimGameFolder tries the lock once; WaitForGameFolder
 * later waits for the same lock, using the path kept in the claim. Both pass the outcome to Hold,
 * which fills in State, Lock and Holder. An error while locking is logged and leaves the claim
 * Unchecked.
 */
#include "app/GameFolderClaim.h"

#include <chrono>
#include <thread>

#include "app/LauncherSettings.h"
#include "platform/os/Paths.h"
#include "support/Md5.h"
#include "support/RunLog.h"
#include "support/StateDirectory.h"

namespace tarn {
namespace {

constexpr std::string_view kWindowNote = "window";
constexpr std::string_view kTerminalNote = "terminal";

std::string FolderKey(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
  // A folder that cannot be resolved is keyed by its path as given, so two spellings of it can get
  // different keys.
  if (ec) canonical = folder;
  // The native bytes on POSIX systems, UTF-8 of the wide name on Windows.
  const std::u8string text = canonical.u8string();
  MD5Context context;
  MD5Init(context);
  MD5Update(context, text.data(), static_cast<std::uint32_t>(text.size()));
  return DigestToHex(MD5Final(context));
}

std::string_view NoteOf(TFrontEnd kind) {
  return kind == TFrontEnd::Window ? kWindowNote : kTerminalNote;
}

std::optional<TFrontEnd> KindOf(std::string_view note) {
  if (note == kWindowNote) return TFrontEnd::Window;
  if (note == kTerminalNote) return TFrontEnd::Terminal;
  return std::nullopt;
}

// The holder notes its kind a moment after it took the lock.
std::optional<TFrontEnd> HolderOf(const std::filesystem::path& lockPath) {
  // Ten looks with nine pauses of 10 ms give an empty note about 90 ms to be filled. If it is
  // still empty, KindOf returns nullopt and the holder's kind stays unknown.
  constexpr int kLooks = 10;
  constexpr auto kBetweenLooks = std::chrono::milliseconds(10);
  for (int look = 1;; ++look) {
    const std::string note = TProcessLock::ReadNote(lockPath);
    if (!note.empty() || look == kLooks) return KindOf(note);
    std::this_thread::sleep_for(kBetweenLooks);
  }
}

void Hold(TGameFolderClaim& claim, std::unique_ptr<TProcessLock> lock, TFrontEnd self) {
  if (!lock) {
    claim.State = TGameFolderClaim::Status::Taken;
    claim.Holder = HolderOf(claim.LockPath);
    return;
  }
  // The note comes before the claim takes the lock: if Note throws, the lock object dies with this
  // parameter and State is not set to Ours.
  lock->Note(NoteOf(self));
  claim.Lock = std::move(lock);
  claim.State = TGameFolderClaim::Status::Ours;
  claim.Holder.reset();
}

}  // namespace

bool IsGameFolder() { return FileExists(GetCurrentDir() + "\\" + kOptionsFileName); }

TGameFolderClaim ClaimGameFolder(const std::filesystem::path& folder, TFrontEnd self) {
  const std::filesystem::path base = LauncherStateDirectory() / "running" / FolderKey(folder);
  TGameFolderClaim claim;
  claim.LockPath = base.string() + ".lock";
  claim.RequestPath = base.string() + ".sock";
  try {
    Hold(claim, TProcessLock::TryTake(claim.LockPath), self);
  } catch (const std::exception& error) {
    LogLine(std::string("game folder not locked: ") + error.what());
  }
  return claim;
}

void WaitForGameFolder(TGameFolderClaim& claim, TFrontEnd self) {
  try {
    Hold(claim, TProcessLock::Take(claim.LockPath), self);
  } catch (const std::exception& error) {
    LogLine(std::string("game folder not locked: ") + error.what());
    // The claim came in as Taken, so State must be set here; in ClaimGameFolder it still has its
    // default, Unchecked.
    claim.State = TGameFolderClaim::Status::Unchecked;
  }
}

}  // namespace tarn
