#include "app/InstalledMark.h"

#include "app/LauncherSettings.h"
#include "platform/os/Errors.h"
#include "platform/os/Profile.h"

namespace tarn {

void WriteInstalledMark() {
  if (LauncherSettings->ForumUrl != "0") return;
  const std::string fileName = LauncherSettings->LauncherTitle + kOptionsFileName;
  // The name comes from the title; it must stay a bare name in the launcher's
  // own folder, never a path somewhere else.
  if (fileName.find_first_of("/\\") != std::string::npos) {
    throw EIniFileException("Unable to write to " + fileName);
  }
  TIniFile(fileName).WriteString("main", "Installed", "1");
}

}  // namespace tarn
