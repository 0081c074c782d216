#pragma once

namespace tarn {

// tarn-updater --self-test: proves that this build starts and finds what it
// carries, before it may replace a working launcher: the artwork compiled
// into it and the fonts it carries (on Linux those of a bundle, found by the
// qt.conf beside it; on Windows a fonts folder beside it).
// Needs no display, no options.ini and no network, and writes nothing.
// Prints one line and returns 0; anything missing is named on standard error
// and gives 1. A build that cannot load its libraries never gets this far:
// the loader ends it with 127.
int RunSelfTest(int argc, char** argv);

}  // namespace tarn
