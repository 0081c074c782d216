#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "update/run/ProgressReceiver.h"

namespace tarn::test {

// Records every progress-channel operation as a line of text, e.g.
// "status Looking for Updates..|", "file-max 100", "overall-pos 3", "hide",
// "show", "updated", "failed <reason>". A call that arrives off the window thread is recorded
// as "WRONG THREAD".
class RecordingReceiver : public ProgressReceiver {
 public:
  RecordingReceiver();

  void SetStatus(const std::string& status, const std::string& detail) override;
  void SetFileMax(std::int32_t value) override;
  void SetOverallMax(std::int32_t value) override;
  void SetFilePosition(std::int32_t value) override;
  void SetOverallPosition(std::int32_t value) override;
  void HideIdleControls() override;
  void ShowIdleControls() override;
  void NotifyUpdated() override;
  void NotifyFailed(const std::string& reason) override;
  void RunFinished(const RunOutcome& outcome) override;

  std::vector<std::string> events;
  // How the last run ended, as its front end hears it.
  std::optional<RunOutcome> finished;
  // Runs inside every operation, on the window thread (after recording).
  std::function<void(const std::string&)> onEvent;

  // Only the events whose text starts with one of the prefixes.
  std::vector<std::string> Filtered(const std::vector<std::string>& prefixes) const;

 private:
  void Record(std::string event);
  std::thread::id windowThread_;
};

}  // namespace tarn::test
