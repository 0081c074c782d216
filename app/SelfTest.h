#pragma once

namespace tarn {

// tarn-updater --self-test: proves that this build starts and finds what it
// carries, before it may replace a working launcher: the artwork compiled
// into it and, in a bundle (a qt.conf beside it), the fonts of the bundle.
// Needs no display, no options.ini and no network, and writes nothing.
// Prints one line and returns 0; anything missing is named on standard error
// and gives 1. A build that cannot load its libraries never gets this far:
// the loader ends it with 127.
int RunSelfTest(int argc, char** argv);

}  // namespace tarn
