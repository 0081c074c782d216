#include "app/LauncherMain.h"

#include <cstdio>
#include <cstdlib>

#include "app/BundledFonts.h"
#include "app/MainWindow.h"
#include "platform/gui/Application.h"
#include "platform/os/CommandInterpreter.h"
#include "platform/qt/Handover.h"
#include "update/run/GFilesThread.h"

namespace tarn {

int RunLauncher(int argc, char** argv) {
  TApplication application(argc, argv);
  application.SetTitle("TarnUpdater");
  LoadBundledFonts();
  THandover handover;
  TFMain form(handover);
  // Read once and dropped, so that the game started by Play does not inherit it.
  form.StartedByUpdateScript = std::getenv(kRestartedByUpdateVariable) != nullptr;
  ::unsetenv(kRestartedByUpdateVariable);
  application.SetMainForm(&form);
  form.Show();
  const int status = application.Run();
  if (GFilesThread::IsRunBusy()) {
    // Closing the window ends the program at once: a worker still busy, maybe
    // waiting in a hand-over, is not waited for and must not see anything torn
    // down under it.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace tarn
