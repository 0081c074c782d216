/*
 * Starts at most one update worker at a time and carries its reports to the window. Start claims a
 * process-wide flag and the worker's destructor gives it back, so the flag covers the worker's
 * whole life. Status, maxima and notifications run as operations through Report, while bar
 * positions are published to a mailbox that Report empties first.
 */
#include "update/GFilesThread.h"

#include "update/RunLog.h"

namespace tarn {
namespace {
std::atomic<bool> gRunBusy{false};
}

GFilesThread::GFilesThread(TProgressChannel& channel, ProgressReceiver& window)
    : channel_(channel), window_(window), positions_(std::make_shared<TPositionMailbox>(window)) {}

GFilesThread::~GFilesThread() {
  // A worker that Start turned away has started_ still false, so destroying it leaves the flag of
  // the busy run alone.
  if (started_) gRunBusy.store(false);
}

bool GFilesThread::IsRunBusy() { return gRunBusy.load(); }

bool GFilesThread::Start(std::unique_ptr<GFilesThread> worker) {
  bool idle = false;
  // Test and claim are one atomic step, so of two simultaneous callers only one gets past it; the
  // other's worker is destroyed with the parameter.
  if (!gRunBusy.compare_exchange_strong(idle, true)) return false;
  // This has to precede the move below, after which worker no longer owns the object.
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
  // Positions published before this operation reach the window before it.
  channel_.Synchronize([this, &operation] {
    positions_->Apply();
    operation();
  });
}

void GFilesThread::SetStatus() {
  Report([this] { window_.SetStatus(StatusText, DetailText); });
}

void GFilesThread::SetFileMax(std::int32_t value) {
  ProgressTarget = 0;
  ProgressValue = value;
  Report([this, value] { window_.SetFileMax(value); });
}

void GFilesThread::SetOverallMax(std::int32_t value) {
  ProgressTarget = 1;
  ProgressValue = value;
  Report([this, value] { window_.SetOverallMax(value); });
}

void GFilesThread::SetFilePosition(std::int32_t value) {
  ProgressTarget = 0;
  ProgressValue = value;
  positions_->Publish(TPositionMailbox::Bar::File, value, channel_);
}

void GFilesThread::SetOverallPosition(std::int32_t value) {
  ProgressTarget = 1;
  ProgressValue = value;
  positions_->Publish(TPositionMailbox::Bar::Overall, value, channel_);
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
