#pragma once

// When a download tries again, and after how long.

#include <chrono>
#include <memory>
#include <optional>
#include <random>

#include "update/fetch/WaitClock.h"

namespace tarn {

// Tries in a row that gained nothing before a file is given up; the wait
// before the second of them, doubling for each further one; the longest wait
// a server's Retry-After is granted; all the waiting one file may cost, over
// its tries at every mirror. Tests give a clock that does not wait.
struct TDownloadRetry {
  int TriesWithoutProgress = 5;
  std::chrono::milliseconds FirstDelay{500};
  std::chrono::milliseconds MaxRetryAfter{60'000};
  std::chrono::milliseconds MaxWaitPerFile{120'000};
  std::shared_ptr<TWaitClock> Clock = SystemWaitClock();
};

void SetDownloadRetry(const TDownloadRetry& retry);
TDownloadRetry GetDownloadRetry();

enum class StatusVerdict {
  Success,    // 2xx: the body is the file (or the rest of it)
  Transient,  // 408, 429, 500, 502, 503, 504: the server may answer later
  Permanent,  // anything else: no later try at this address will differ
};
StatusVerdict JudgeStatus(int status);

// The wait after the failed tries-in-a-row numbered failures (1 for the
// first): firstDelay doubled for each earlier one, spread over +-25% so that
// many players cut off at once do not come back in step. A server's
// Retry-After, when given, replaces it, up to the cap.
std::chrono::milliseconds RetryDelay(const TDownloadRetry& retry, int failures,
                                     std::optional<std::chrono::seconds> retryAfter,
                                     std::mt19937& random);

// What is left of one file's waiting, shared by its tries at every mirror.
class TWaitBudget {
 public:
  explicit TWaitBudget(std::chrono::milliseconds total) : left_(total) {}
  // As much of delay as may still be waited, taken from what is left.
  std::chrono::milliseconds Take(std::chrono::milliseconds delay);
  bool Spent() const { return left_.count() <= 0; }

 private:
  std::chrono::milliseconds left_;
};

}  // namespace tarn
