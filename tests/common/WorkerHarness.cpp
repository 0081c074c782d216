/*
 * Runs test work on a second thread while the calling thread keeps turning the Qt event loop in
 * slices of up to 5 ms, so that events posted to it are handled meanwhile.
 */
#include "tests/common/WorkerHarness.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <exception>
#include <thread>

#include "update/run/GFilesThread.h"

namespace tarn::test {

void RunOnWorker(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // Set on both paths, after any exception is stored, so the waiting loop ends even when work
    // throws; join() then comes before error is read.
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
  if (error) std::rethrow_exception(error);
}

bool WaitForRunToEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (GFilesThread::IsRunBusy()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void ProcessEventsFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

}  // namespace tarn::test
