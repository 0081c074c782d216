#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Handover.h"
#include "platform/os/Stream.h"
#include "platform/os/Thread.h"
#include "update/DownloadOutcome.h"
#include "update/ProgressReceiver.h"

namespace tarn {

// The worker of one update run. Created without running, given BaseUrl and
// ForceFullCheck, then started with Start; it releases itself when its body
// ends. Every change of the window goes through the progress channel: the
// worker fills the fields an operation reads, hands the operation to the
// window thread and waits until it has run there.
class GFilesThread : public TThread {
 public:
  GFilesThread(THandover& handover, ProgressReceiver& window);
  ~GFilesThread() override;

  // Starts the worker unless a run is busy; false (and the worker discarded)
  // when one is. The busy mark is cleared once the worker has been released.
  static bool Start(std::unique_ptr<GFilesThread> worker);
  static bool IsRunBusy();

  // Fields, in the order the run knows them.
  std::int32_t ProgressValue = 0;
  std::string DetailText;
  std::string StatusText;
  std::vector<std::string> PendingList;
  bool ForceFullCheck = false;
  std::int32_t ProgressTarget = 0;  // 0 the file bar, 1 the overall bar
  std::string BaseUrl;
  std::string SelfEntry;
  std::string BaseDir;
  TStream* ExtractSource = nullptr;

  // The progress channel (worker thread).
  void SetStatus();
  void SetFileMax();  // both pick the bar by ProgressTarget
  void SetOverallMax();
  void SetFilePosition();
  void SetOverallPosition();
  void HideIdleControls();
  void ShowIdleControls();
  void NotifyUpdated();

  // Fetches url into localPath, reporting the byte count. Passing failures
  // are tried again with back-off, a broken body resumes where it stopped,
  // and a wait shows in DetailText. The outcome is false, with its reason,
  // after an answer outside 2xx or when the tries ran out; localPath then
  // holds nothing of the body. Local file failures raise EInOutError.
  DownloadOutcome DownloadToFile(const std::string& url, const std::string& localPath,
                                 bool reportProgress);

  // Unpacks the bzip2 file sourcePath into destPath and deletes sourcePath once
  // it was opened; raises on failure.
  void ExtractFile(const std::string& sourcePath, const std::string& destPath);
  void DecompressStream(TStream& source, TStream& destination);
  // Bound to the decompressor's OnProgress during an extraction.
  void ExtractProgress(TStream* sender);

 protected:
  // The run. Tests override it with bodies of their own.
  virtual void Run();

  // Steps of the run after the idle controls are hidden: fetch and read the
  // list, replace the launcher when needed, compare, download.
  void UpdateFromServer();
  void CheckSection(const std::vector<std::string>& lines);
  void UpdateSelf();
  void DownloadPending();

 private:
  void Execute() final;
  void SetMax();
  template <class F>
  void Report(F&& operation);

  THandover& handover_;
  ProgressReceiver& window_;
  bool started_ = false;
};

}  // namespace tarn
