#include "update/GFilesThread.h"

#include "update/RunLog.h"

namespace tarn {
namespace {
std::atomic<bool> gRunBusy{false};
}

GFilesThread::GFilesThread(THandover& handover, ProgressReceiver& window)
    : handover_(handover), window_(window) {}

GFilesThread::~GFilesThread() {
  if (started_) gRunBusy.store(false);
}

bool GFilesThread::IsRunBusy() { return gRunBusy.load(); }

bool GFilesThread::Start(std::unique_ptr<GFilesThread> worker) {
  bool idle = false;
  if (!gRunBusy.compare_exchange_strong(idle, true)) return false;
  worker->started_ = true;
  TThread::StartFreeOnTerminate(std::move(worker));
  return true;
}

void GFilesThread::Execute() {
  // The last resort: the run's own handlers report failures, so whatever
  // arrives here is at least logged before the worker ends.
  try {
    Run();
  } catch (const std::exception& error) {
    LogLine(std::string("worker ended by an error: ") + error.what());
  } catch (...) {
    LogLine("worker ended by an unknown error");
  }
}

template <class F>
void GFilesThread::Report(F&& operation) {
  handover_.Synchronize(operation);
}

void GFilesThread::SetStatus() {
  Report([this] { window_.SetStatus(StatusText, DetailText); });
}

void GFilesThread::SetMax() {
  Report([this] {
    if (ProgressTarget == 0) {
      window_.SetFileMax(ProgressValue);
    } else if (ProgressTarget == 1) {
      window_.SetOverallMax(ProgressValue);
    }
  });
}

void GFilesThread::SetFileMax() { SetMax(); }
void GFilesThread::SetOverallMax() { SetMax(); }

void GFilesThread::SetFilePosition() {
  Report([this] { window_.SetFilePosition(ProgressValue); });
}

void GFilesThread::SetOverallPosition() {
  Report([this] { window_.SetOverallPosition(ProgressValue); });
}

void GFilesThread::HideIdleControls() {
  Report([this] { window_.HideIdleControls(); });
}

void GFilesThread::ShowIdleControls() {
  Report([this] { window_.ShowIdleControls(); });
}

void GFilesThread::NotifyUpdated() {
  Report([this] { window_.NotifyUpdated(); });
}

void GFilesThread::NotifyFailed(const std::string& reason) {
  Report([this, &reason] { window_.NotifyFailed(reason); });
}

}  // namespace tarn
