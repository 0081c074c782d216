#pragma once

namespace tarn {

// The program entry: names the application, builds the main window, runs the
// message loop and ends the process, also while a run is still busy.
int RunLauncher(int argc, char** argv);

}  // namespace tarn
