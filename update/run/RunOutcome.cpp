/*
 * Words a run's outcome as one log line, using FilesUpdated only for an updated run and Reason
 * only for a failed one.
 */
#include "update/run/RunOutcome.h"

namespace tarn {

std::string ResultLine(const RunOutcome& outcome) {
  switch (outcome.Result) {
    case RunOutcome::Kind::UpToDate:
      return "result: up to date";
    case RunOutcome::Kind::Updated:
      return "result: updated " + std::to_string(outcome.FilesUpdated) + " files";
    case RunOutcome::Kind::Failed:
      break;
  }
  return "result: failed: " + outcome.Reason;
}

}  // namespace tarn
