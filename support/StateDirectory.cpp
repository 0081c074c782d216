/*
 * Appends the launcher's folder name to UserStateFolder's result on each call.
 */
#include "support/StateDirectory.h"

#include "platform/os/UserFolders.h"

namespace tarn {

std::filesystem::path LauncherStateDirectory() { return UserStateFolder() / "TarnUpdater"; }

}  // namespace tarn
