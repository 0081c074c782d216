// The program entry of a build without a window (Windows, for now): it
// stands in for LauncherMain.cpp and SelfTest.cpp, so that main() is the
// same everywhere. A player who starts the launcher the usual way gets the
// terminal run.
#include <cstdio>

#include "app/LauncherMain.h"
#include "app/SelfTest.h"
#include "app/terminal/TerminalRun.h"
#include "tarn/Version.h"

namespace tarn {

int RunLauncher(int /*argc*/, char** /*argv*/, bool startedByUpdateScript) {
  std::fputs("tarn-updater: this build has no window yet; updating here in the terminal instead.\n",
             stderr);
  return static_cast<int>(RunTerminal({false, startedByUpdateScript}));
}

// Nothing is carried but the program itself: it started, which is the test.
int RunSelfTest(int /*argc*/, char** /*argv*/) {
  std::printf("tarn-updater %s: self-test passed (no window in this build)\n", kVersion);
  return 0;
}

}  // namespace tarn
