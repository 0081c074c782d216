#pragma once

namespace tarn {

// When ForumUrl (slot 4) is exactly "0", records Installed=1 in section "main"
// of the profile "<LauncherTitle>options.ini" in the launcher's configuration
// directory: the mark that this game was installed under that title on this
// machine. Raises EIniFileException when it cannot be written.
void WriteInstalledMark();

}  // namespace tarn
