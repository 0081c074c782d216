#pragma once

#include <cstdint>
#include <string>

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
};

}  // namespace tarn
