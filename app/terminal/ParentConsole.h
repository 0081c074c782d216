#pragma once

namespace tarn {

// A program without a console of its own (the Windows launcher, a window
// program) prints into the console it was started from, if any, wherever
// its standard output or error goes nowhere; redirected ones stay as they
// are. Call before anything is printed. Elsewhere there is nothing to do.
void UseParentConsole();

}  // namespace tarn
