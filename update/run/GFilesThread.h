#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/ProgressChannel.h"
#include "platform/os/Thread.h"
#include "update/fetch/DownloadOutcome.h"
#include "update/fetch/FetchFile.h"
#include "update/install/ContentCheck.h"
#include "update/run/PositionMailbox.h"
#include "update/run/ProgressReceiver.h"
#include "update/run/RunSettings.h"

namespace tarn {

// The worker of one update run: a thread that runs an UpdateRun built from
// its settings and releases itself when the run ends. Every change of the
// window goes through the progress channel: the worker hands the operation
// to the window thread and waits until it has run there.
class GFilesThread : public TThread {
 public:
  GFilesThread(TProgressChannel& channel, ProgressReceiver& window, RunSettings settings = {});
  ~GFilesThread() override;

  // Starts the worker unless a run is busy; false (and the worker discarded)
  // when one is. The run counts as busy until the worker is wholly gone, its
  // thread ended: a false from IsRunBusy may wait those few moments.
  static bool Start(std::unique_ptr<GFilesThread> worker);
  static bool IsRunBusy();

  // What the window was last handed: written by the operations below only.
  std::int32_t ProgressValue = 0;
  std::string DetailText;
  std::string StatusText;

  // The progress channel (worker thread). Every operation but the two
  // positions waits until the window has run it; a position is published and
  // applied by the window at its own pace, always before the next operation.
  void SetStatus(std::string status, std::string detail);
  void SetFileMax(std::int32_t value);
  // Both of the above in one hand-over: each step of a download pass names
  // its file and sets the file bar, and under Wine every hand-over costs the
  // worker round trips to the server.
  void SetStatusAndFileMax(std::string status, std::string detail, std::int32_t fileMax);
  void SetOverallMax(std::int32_t value);
  void SetFilePosition(std::int32_t value);
  void SetOverallPosition(std::int32_t value);
  void HideIdleControls();
  void ShowIdleControls();
  void NotifyUpdated();
  void NotifyFailed(const std::string& reason);
  void SetTransferTotal(std::int64_t totalBytes);
  void RunFinished(const RunOutcome& outcome);

  // Fetches url into localPath, the bytes on the file bar when asked and a
  // wait before a retry in the detail caption. False, with its reason, after
  // an answer outside 2xx or when the tries ran out; localPath then holds
  // nothing of the body. Local file failures raise EInOutError.
  DownloadOutcome DownloadToFile(const std::string& url, const std::string& localPath,
                                 bool reportProgress, const FetchTerms& terms = {});
  // The same for relative, from mirrors[first], then from the others in turn.
  DownloadOutcome DownloadFromMirrors(const std::vector<std::string>& mirrors, std::size_t first,
                                      const std::string& relative, const std::string& localPath,
                                      const FetchTerms& terms = {});

  // Unpacks the bzip2 file sourcePath into destPath, the compressed bytes
  // consumed on the file bar, and deletes sourcePath once it was opened;
  // raises on failure. destPath is replaced only when the unpacked content
  // passes the check (EContentMismatch otherwise).
  void ExtractFile(const std::string& sourcePath, const std::string& destPath,
                   const ContentCheck& expected = {});

 protected:
  // The run. Tests override it with bodies of their own.
  virtual void Run();

 private:
  void Execute() final;
  template <class F>
  void Report(F&& operation);
  FetchObserver ShowingObserver(bool reportProgress);

  TProgressChannel& channel_;
  ProgressReceiver& window_;
  std::shared_ptr<TPositionMailbox> positions_;
  const RunSettings settings_;
};

}  // namespace tarn
