#pragma once

#include <chrono>
#include <functional>

namespace tarn::test {

// Runs work on a thread of its own while this (the window) thread runs the
// Qt event loop, so that the work's progress-channel hand-overs are served.
// Rethrows whatever the work threw.
void RunOnWorker(const std::function<void()>& work);

// Runs the event loop until no update run is busy; false on time-out.
bool WaitForRunToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs the event loop for a while.
void ProcessEventsFor(std::chrono::milliseconds duration);

}  // namespace tarn::test
