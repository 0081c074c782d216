#pragma once

#include <string>
#include <vector>

namespace tarn {

// How an update run ended: exactly one of these.
struct RunOutcome {
  enum class Kind { UpToDate, Updated, Failed };
  Kind Result = Kind::UpToDate;
  int FilesUpdated = 0;
  std::string Reason;  // a few plain words for the player; only when failed
  // Update.bat was started: it ends this launcher, and the new build it
  // starts carries on the run.
  bool LauncherReplaced = false;

  static RunOutcome Failure(std::string reason) {
    return {Kind::Failed, 0, std::move(reason), false};
  }
};

// The log's last line of a run: "result: up to date", "result: updated N
// files" or "result: failed: <reason>".
std::string ResultLine(const RunOutcome& outcome);

// A step that cannot go on and why, in the player's words; the log gets the
// cause before it is raised.
class ERunFailed : public std::exception {
 public:
  explicit ERunFailed(std::string reason) : reason_(std::move(reason)) {}
  const char* what() const noexcept override { return reason_.c_str(); }
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace tarn
