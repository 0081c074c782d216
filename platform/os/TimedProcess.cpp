/*
 * Puts the outcome of a timed run into words, reading the one code field as an exit status, a
 * signal or a system error according to how the run ended.
 */
#include "platform/os/TimedProcess.h"

#include "platform/os/Errors.h"

namespace tarn {

std::string DescribeEnd(const TProcessEnd& end, std::chrono::milliseconds limit) {
  switch (end.Result) {
    case TProcessEnd::Kind::Exited:
      return "exit status " + std::to_string(end.Code);
    case TProcessEnd::Kind::Signalled:
      if (const std::string name = SignalDescription(end.Code); !name.empty()) {
        return "ended by signal " + std::to_string(end.Code) + " (" + name + ")";
      }
      return "ended by signal " + std::to_string(end.Code);
    case TProcessEnd::Kind::TimedOut:
      // Whole seconds, rounded down: a limit of 1500 ms reads as 1 s.
      return "no answer within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
    case TProcessEnd::Kind::NotStarted:
      break;
  }
  return "cannot be started: " + SysErrorMessage(end.Code);
}

}  // namespace tarn
