#pragma once

namespace tarn {

// The program entry of the window: names the application, builds the main
// window, runs the message loop and ends the process, also while a run is
// still busy. A launcher started in a game folder where another one runs
// brings that one's window to the front and returns 0 at once.
int RunLauncher(int argc, char** argv, bool startedByUpdateScript);

}  // namespace tarn
