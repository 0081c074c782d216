#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/ProgressChannel.h"
#include "platform/os/Stream.h"
#include "platform/os/Thread.h"
#include "support/BackgroundDigests.h"
#include "update/fetch/DownloadOutcome.h"
#include "update/fetch/FetchFile.h"
#include "update/install/ContentCheck.h"
#include "update/install/EntryResult.h"
#include "update/install/FetchAhead.h"
#include "update/list/ListSignature.h"
#include "update/list/PatchList.h"
#include "update/run/PositionMailbox.h"
#include "update/run/ProgressReceiver.h"
#include "update/run/RunOutcome.h"
#include "update/run/TransferMeter.h"

namespace tarn {

// The worker of one update run. Created without running, given BaseUrl and
// ForceFullCheck, then started with Start; it releases itself when its body
// ends. Every change of the window goes through the progress channel: the
// worker fills the fields an operation reads, hands the operation to the
// window thread and waits until it has run there.
class GFilesThread : public TThread {
 public:
  GFilesThread(TProgressChannel& channel, ProgressReceiver& window);
  ~GFilesThread() override;

  // Starts the worker unless a run is busy; false (and the worker discarded)
  // when one is. The busy mark is cleared once the worker has been released.
  static bool Start(std::unique_ptr<GFilesThread> worker);
  static bool IsRunBusy();

  // Fields, in the order the run knows them.
  std::int32_t ProgressValue = 0;
  std::string DetailText;
  std::string StatusText;
  std::vector<PatchEntry> PendingList;
  bool ForceFullCheck = false;
  // Set by the creator when this process was started by the update script:
  // its launcher must not be replaced again, or a bad build would loop.
  bool StartedByUpdateScript = false;
  std::int32_t ProgressTarget = 0;   // 0 the file bar, 1 the overall bar: the bar last reported
  std::string BaseUrl;               // one address, or several separated by spaces (mirrors)
  std::vector<std::string> Mirrors;  // BaseUrl's addresses, each ending in "/"
  std::size_t ListMirror = 0;        // the one that served the list
  // options.ini's PublicKey: when set, only a list signed with it is used.
  std::string PublicKey;
  std::optional<PatchEntry> SelfEntry;
  std::string BaseDir;
  TStream* ExtractSource = nullptr;

  // The progress channel (worker thread). Every operation but the two
  // positions waits until the window has run it; a position is published and
  // applied by the window at its own pace, always before the next operation.
  void SetStatus();
  void SetFileMax(std::int32_t value);
  void SetOverallMax(std::int32_t value);
  void SetFilePosition(std::int32_t value);
  void SetOverallPosition(std::int32_t value);
  void HideIdleControls();
  void ShowIdleControls();
  void NotifyUpdated();
  void NotifyFailed(const std::string& reason);
  void SetTransferTotal(std::int64_t totalBytes);
  void RunFinished(const RunOutcome& outcome);

  // Fetches url into localPath, reporting the byte count. Passing failures
  // are tried again with back-off, a broken body resumes where it stopped,
  // and a wait shows in DetailText. The outcome is false, with its reason,
  // after an answer outside 2xx or when the tries ran out; localPath then
  // holds nothing of the body. Local file failures raise EInOutError.
  DownloadOutcome DownloadToFile(const std::string& url, const std::string& localPath,
                                 bool reportProgress);

  // Unpacks the bzip2 file sourcePath into destPath and deletes sourcePath once
  // it was opened; raises on failure. destPath is replaced only when the
  // unpacked content passes the check (EContentMismatch otherwise).
  void ExtractFile(const std::string& sourcePath, const std::string& destPath,
                   const ContentCheck& expected = {});
  // Returns the digests of what it wrote. Raises EContentTooLarge past
  // maxSize bytes (0: no limit) and EInOutError(ENOSPC) before the
  // destination's disk is full.
  TBackgroundDigests::Hex DecompressStream(TStream& source, TStream& destination,
                                           std::uint64_t maxSize = 0, bool withSha256 = false);
  // Bound to the decompressor's OnProgress during an extraction.
  void ExtractProgress(TStream* sender);

 protected:
  // The run. Tests override it with bodies of their own.
  virtual void Run();

  // Steps of the run after the idle controls are hidden: fetch and read the
  // list, replace the launcher when needed, compare, download.
  RunOutcome UpdateFromServer();
  PatchList FetchList();
  // relative fetched from the list's mirror, then from the others in turn.
  DownloadOutcome FetchFromMirrors(const std::string& relative, const std::string& target);
  // Signed lists: raise ERunFailed with the player's reason.
  std::optional<ListPublicKey> PinnedKey();
  void FetchSignature(const std::string& signaturePath);
  // Before the list is read at all: nothing unsigned is parsed.
  void CheckSignature(const ListPublicKey& key, const std::string& listPath,
                      const std::string& signaturePath);
  // Serial and strong digests of a list whose signature was checked.
  void AcceptSignedList(const std::string& listPath, PatchList& list);
  void CheckSection(const std::vector<PatchEntry>& entries);
  // Why the launcher could not be updated, or nothing.
  std::optional<std::string> UpdateSelf();
  struct PassResult {
    int Installed = 0;
    std::vector<std::string> Failures;  // the player's words for each failed file
    std::string StopReason;             // why the pass ended early, e.g. "disk full: a.dat"
  };
  PassResult DownloadPending();
  EntryResult InstallInTurn(TFetchAhead& ahead, std::size_t index, TTransferMeter& meter);
  TFetchAhead::Progress FollowEntry(TFetchAhead& ahead, std::size_t index, TFetchAhead::Stage stage,
                                    TTransferMeter& meter);
  void FinishRun(const RunOutcome& outcome);

 private:
  void Execute() final;
  template <class F>
  void Report(F&& operation);

  // Reports a download's bytes on the file bar when asked, and a wait
  // before a retry in DetailText.
  FetchObserver ShowingObserver(bool reportProgress);

  TProgressChannel& channel_;
  ProgressReceiver& window_;
  std::shared_ptr<TPositionMailbox> positions_;
  bool started_ = false;
};

}  // namespace tarn
