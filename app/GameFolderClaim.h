#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/os/ProcessLock.h"

namespace tarn {

enum class TFrontEnd { Window, Terminal };

// One launcher works a game folder at a time: whoever holds the folder's
// lock. The lock and the socket on which a window that holds it hears "come
// to the front" live in the state folder, named after a digest of the
// folder's path, so that any two paths to one folder share them.
struct TGameFolderClaim {
  enum class Status {
    Ours,       // this process holds the folder
    Taken,      // another launcher does
    Unchecked,  // the lock could not be made (logged): this launcher runs all the same
  };
  Status State = Status::Unchecked;
  std::unique_ptr<TProcessLock> Lock;  // held while State is Ours
  std::filesystem::path LockPath;
  std::filesystem::path RequestPath;  // where a window that holds the folder listens
  std::optional<TFrontEnd> Holder;    // who has it, when Taken and it said so
};

// Whether the current directory holds options.ini. A launcher claims no other
// folder: without options.ini it writes nothing at all.
bool IsGameFolder();

// Claims folder for this process, a front end of kind self. A launcher that
// cannot make the lock (a state folder that cannot be written) still runs:
// a launcher that never starts would be worse than two at once.
TGameFolderClaim ClaimGameFolder(const std::filesystem::path& folder, TFrontEnd self);

// For a claim that found the folder Taken: waits until its holder lets go,
// then holds it.
void WaitForGameFolder(TGameFolderClaim& claim, TFrontEnd self);

}  // namespace tarn
