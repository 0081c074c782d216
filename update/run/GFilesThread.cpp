#include "update/run/GFilesThread.h"

#include <atomic>
#include <system_error>

#include "support/RunLog.h"
#include "update/install/UnpackChecked.h"
#include "update/run/UpdateRun.h"

namespace tarn {
namespace {

std::atomic<bool> gRunBusy{false};

// The bar's counter is 32 bits; a body past 2 GiB wraps it rather than
// overflowing.
std::int32_t BarValue(std::uint64_t bytes) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes));
}

}  // namespace

GFilesThread::GFilesThread(TProgressChannel& channel, ProgressReceiver& window,
                           RunSettings settings)
    : channel_(channel),
      window_(window),
      positions_(std::make_shared<TPositionMailbox>(window)),
      settings_(std::move(settings)) {}

GFilesThread::~GFilesThread() = default;

bool GFilesThread::IsRunBusy() {
  if (gRunBusy.load()) return true;
  // Wholly gone includes the thread's own exit: whoever sees the run over may
  // exit the process, and the libraries' cleanups at exit must not meet
  // those the thread runs as it ends.
  TThread::JoinReleased();
  return false;
}

bool GFilesThread::Start(std::unique_ptr<GFilesThread> worker) {
  bool idle = false;
  if (!gRunBusy.compare_exchange_strong(idle, true)) return false;
  try {
    // Cleared only once the worker is wholly gone: a new run never meets a
    // worker still being taken apart.
    TThread::StartFreeOnTerminate(std::move(worker), [] { gRunBusy.store(false); });
  } catch (const std::system_error& error) {
    LogLine(std::string("run not started: ") + error.what());
    gRunBusy.store(false);
    return false;
  }
  return true;
}

void GFilesThread::Run() { UpdateRun(settings_, *this).Execute(); }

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

void GFilesThread::SetStatus(std::string status, std::string detail) {
  StatusText = std::move(status);
  DetailText = std::move(detail);
  Report([this] { window_.SetStatus(StatusText, DetailText); });
}

void GFilesThread::SetFileMax(std::int32_t value) {
  ProgressValue = value;
  Report([this, value] { window_.SetFileMax(value); });
}

void GFilesThread::SetStatusAndFileMax(std::string status, std::string detail,
                                       std::int32_t fileMax) {
  StatusText = std::move(status);
  DetailText = std::move(detail);
  ProgressValue = fileMax;
  Report([this, fileMax] {
    window_.SetStatus(StatusText, DetailText);
    window_.SetFileMax(fileMax);
  });
}

void GFilesThread::SetOverallMax(std::int32_t value) {
  ProgressValue = value;
  Report([this, value] { window_.SetOverallMax(value); });
}

void GFilesThread::SetFilePosition(std::int32_t value) {
  ProgressValue = value;
  positions_->Publish(TPositionMailbox::Bar::File, value, channel_);
}

void GFilesThread::SetOverallPosition(std::int32_t value) {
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

void GFilesThread::SetTransferTotal(std::int64_t totalBytes) {
  Report([this, totalBytes] { window_.SetTransferTotal(totalBytes); });
}

void GFilesThread::RunFinished(const RunOutcome& outcome) {
  Report([this, &outcome] { window_.RunFinished(outcome); });
}

FetchObserver GFilesThread::ShowingObserver(bool reportProgress) {
  ProgressValue = 0;
  FetchObserver observer;
  if (reportProgress) {
    observer.Received = [this](std::uint64_t received) { SetFilePosition(BarValue(received)); };
  }
  // The detail caption tells the player why nothing moves, counting down.
  observer.Waiting = [this, detail = DetailText](std::chrono::seconds left) {
    SetStatus(StatusText, left.count() > 0
                              ? detail + " (retrying in " + std::to_string(left.count()) + " s)"
                              : detail);
  };
  return observer;
}

DownloadOutcome GFilesThread::DownloadToFile(const std::string& url, const std::string& localPath,
                                             bool reportProgress, const FetchTerms& terms) {
  DownloadOutcome result = FetchFile(url, localPath, ShowingObserver(reportProgress), terms);
  SetFilePosition(0);
  return result;
}

DownloadOutcome GFilesThread::DownloadFromMirrors(const std::vector<std::string>& mirrors,
                                                  std::size_t first, const std::string& relative,
                                                  const std::string& localPath,
                                                  const FetchTerms& terms) {
  DownloadOutcome result =
      FetchFromMirrors(mirrors, first, relative, localPath, ShowingObserver(true), terms);
  SetFilePosition(0);
  return result;
}

void GFilesThread::ExtractFile(const std::string& sourcePath, const std::string& destPath,
                               const ContentCheck& expected) {
  bool opened = false;
  // Called after every decompression step, mostly with an unchanged position
  // that the bar would ignore; handing over only new positions keeps the
  // extraction as fast as bunzip2.
  const auto progress = [this, &opened](std::uint64_t consumed, std::uint64_t size) {
    if (!opened) {
      opened = true;
      SetFileMax(BarValue(size));
      ProgressValue = 0;  // from here: the position last handed to the file bar
    }
    if (BarValue(consumed) != ProgressValue) SetFilePosition(BarValue(consumed));
  };
  try {
    UnpackChecked(sourcePath, destPath, expected, progress)->Commit();
  } catch (...) {
    if (opened) SetFilePosition(0);
    throw;
  }
  SetFilePosition(0);
}

}  // namespace tarn
