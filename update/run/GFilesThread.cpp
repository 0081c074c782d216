#include "update/run/GFilesThread.h"

#include "platform/os/Paths.h"
#include "support/RunLog.h"
#include "update/install/ConsumedSource.h"
#include "update/install/ReplacementFile.h"
#include "update/install/UnpackChecked.h"

namespace tarn {
namespace {
std::atomic<bool> gRunBusy{false};
}

GFilesThread::GFilesThread(TProgressChannel& channel, ProgressReceiver& window)
    : channel_(channel), window_(window), positions_(std::make_shared<TPositionMailbox>(window)) {}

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
    // The bar's counter is 32 bits; a body past 2 GiB wraps it rather than
    // overflowing.
    observer.Received = [this](std::uint64_t received) {
      SetFilePosition(static_cast<std::int32_t>(static_cast<std::uint32_t>(received)));
    };
  }
  // The detail caption tells the player why nothing moves, counting down.
  observer.Waiting = [this, detail = DetailText](std::chrono::seconds left) {
    DetailText = left.count() > 0 ? detail + " (retrying in " + std::to_string(left.count()) + " s)"
                                  : detail;
    SetStatus();
  };
  return observer;
}

DownloadOutcome GFilesThread::DownloadToFile(const std::string& url, const std::string& localPath,
                                             bool reportProgress) {
  DownloadOutcome result = FetchFile(url, localPath, ShowingObserver(reportProgress));
  SetFilePosition(0);
  return result;
}

namespace {

void EndExtraction(GFilesThread& worker) {
  worker.ExtractSource = nullptr;
  worker.SetFilePosition(0);
}

}  // namespace

void GFilesThread::ExtractFile(const std::string& sourcePath, const std::string& destPath,
                               const ContentCheck& expected) {
  TConsumedSource source(sourcePath);
  TReplacementFile destination(destPath);
  const auto digests = DecompressStream(source.Stream(), destination.Stream(), expected.MaxSize,
                                        !expected.Sha256.empty());
  VerifyDigests(destPath, expected, digests);
  destination.Commit();
}

TBackgroundDigests::Hex GFilesThread::DecompressStream(TStream& source, TStream& destination,
                                                       std::uint64_t maxSize, bool withSha256) {
  TBackgroundDigests::Hex digests;
  ExtractSource = &source;
  try {
    SetFileMax(static_cast<std::int32_t>(source.Size()));
    ProgressValue = 0;  // from here: the position last handed to the file bar
    digests = DecompressChecked(source, destination, maxSize, withSha256,
                                [this, &source] { ExtractProgress(&source); });
  } catch (...) {
    EndExtraction(*this);
    throw;
  }
  EndExtraction(*this);
  return digests;
}

void GFilesThread::ExtractProgress(TStream*) {
  // Called after every decompression step, mostly with an unchanged
  // position that the bar would ignore; handing over only new positions keeps
  // the extraction as fast as bunzip2.
  const auto position = static_cast<std::int32_t>(ExtractSource->Position());
  if (position == ProgressValue) return;
  SetFilePosition(position);
}

}  // namespace tarn
