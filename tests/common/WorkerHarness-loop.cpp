// The harness where the tests have no Qt: the test's thread serves the live
// TTestHandover's loop channel instead of an event loop.
#include <atomic>
#include <exception>
#include <thread>

#include "tests/common/TestHandover.h"
#include "tests/common/WorkerHarness.h"
#include "update/run/GFilesThread.h"

namespace tarn::test {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<TTestHandover*> gLive{nullptr};

// Serves the live handover while keepRunning holds; without one, only waits.
void ServeWhile(const std::function<bool()>& keepRunning) {
  if (TTestHandover* handover = LiveHandover()) {
    handover->RunWhile(keepRunning);
    return;
  }
  while (keepRunning()) std::this_thread::sleep_for(TLoopChannel::kCheckEvery);
}

}  // namespace

TTestHandover::TTestHandover() { gLive = this; }

TTestHandover::~TTestHandover() {
  TTestHandover* self = this;
  gLive.compare_exchange_strong(self, nullptr);
}

TTestHandover* LiveHandover() { return gLive; }

void RunOnWorker(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  });
  ServeWhile([&] { return !done; });
  worker.join();
  if (error) std::rethrow_exception(error);
}

bool WaitForRunToEnd(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  ServeWhile([&] { return GFilesThread::IsRunBusy() && Clock::now() <= deadline; });
  return !GFilesThread::IsRunBusy();
}

void ProcessEventsFor(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  ServeWhile([&] { return Clock::now() < deadline; });
}

}  // namespace tarn::test
