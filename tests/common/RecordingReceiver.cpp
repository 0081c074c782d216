/*
 * Turns progress calls into text lines that a test can compare in order. The operations pass their
 * formatted arguments to Record, which checks the thread, appends to events and then calls
 * onEvent; RunFinished alone bypasses it and only stores the outcome.
 */
#include "tests/common/RecordingReceiver.h"

namespace tarn::test {

// The constructing thread counts as the window thread, so build the object there.
RecordingReceiver::RecordingReceiver() : windowThread_(std::this_thread::get_id()) {}

void RecordingReceiver::Record(std::string event) {
  if (std::this_thread::get_id() != windowThread_) event = "WRONG THREAD " + event;
  events.push_back(event);
  if (onEvent) onEvent(event);
}

void RecordingReceiver::SetStatus(const std::string& status, const std::string& detail) {
  Record("status " + status + "|" + detail);
}
void RecordingReceiver::SetFileMax(std::int32_t v) { Record("file-max " + std::to_string(v)); }
void RecordingReceiver::SetOverallMax(std::int32_t v) {
  Record("overall-max " + std::to_string(v));
}
void RecordingReceiver::SetFilePosition(std::int32_t v) { Record("file-pos " + std::to_string(v)); }
void RecordingReceiver::SetOverallPosition(std::int32_t v) {
  Record("overall-pos " + std::to_string(v));
}
void RecordingReceiver::HideIdleControls() { Record("hide"); }
void RecordingReceiver::ShowIdleControls() { Record("show"); }
void RecordingReceiver::NotifyUpdated() { Record("updated"); }
void RecordingReceiver::NotifyFailed(const std::string& reason) { Record("failed " + reason); }
void RecordingReceiver::RunFinished(const RunOutcome& outcome) { finished = outcome; }

std::vector<std::string> RecordingReceiver::Filtered(
    const std::vector<std::string>& prefixes) const {
  std::vector<std::string> kept;
  for (const auto& event : events) {
    for (const auto& prefix : prefixes) {
      // Matches only at the start, so a "WRONG THREAD status" line is not kept for the prefix
      // "status".
      if (event.rfind(prefix, 0) == 0) {
        kept.push_back(event);
        // Keeps an event once even if two prefixes fit, as "file" and "file-max" do for "file-max
        // 100".
        break;
      }
    }
  }
  return kept;
}

}  // namespace tarn::test
