#pragma once

#include <cstdint>
#include <string>

#include "update/run/RunOutcome.h"

namespace tarn {

// The window side of the progress channel. Every call arrives on the window
// thread while the worker that made it waits. The main window implements it;
// tests implement it with a recorder.
class ProgressReceiver {
 public:
  virtual ~ProgressReceiver() = default;

  virtual void SetStatus(const std::string& status, const std::string& detail) = 0;
  virtual void SetFileMax(std::int32_t value) = 0;
  virtual void SetOverallMax(std::int32_t value) = 0;
  virtual void SetFilePosition(std::int32_t value) = 0;
  virtual void SetOverallPosition(std::int32_t value) = 0;
  virtual void HideIdleControls() = 0;
  virtual void ShowIdleControls() = 0;
  // Restore and show the window, then the "files have been updated" balloon.
  virtual void NotifyUpdated() = 0;
  // Restore and show the window, then a warning balloon naming why the run
  // failed.
  virtual void NotifyFailed(const std::string& reason) { (void)reason; }
  // For front ends that show bytes (the window shows its bar alone): the
  // download pass is about to fetch totalBytes, which its overall bar counts
  // from the next SetOverallMax on, scaled to the bar's range.
  virtual void SetTransferTotal(std::int64_t totalBytes) { (void)totalBytes; }
  // The run is over, as the log's result line says: the last operation of a
  // run.
  virtual void RunFinished(const RunOutcome& outcome) { (void)outcome; }
};

}  // namespace tarn
