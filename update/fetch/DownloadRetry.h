#pragma once

// When a download tries again, and after how long.

#include <chrono>
#include <optional>
#include <random>

namespace tarn {

// Tries in a row that gained nothing before a file is given up; the wait
// before the second of them, doubling for each further one; the longest wait
// a server's Retry-After is granted. Tests shorten the waits.
struct TDownloadRetry {
  int triesWithoutProgress = 5;
  std::chrono::milliseconds firstDelay{500};
  std::chrono::milliseconds maxRetryAfter{60'000};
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

}  // namespace tarn
