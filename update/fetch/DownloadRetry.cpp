/*
 * Judges whether an HTTP status merits another try and how long to wait for it, with settings
 * shared under one lock and a budget that caps the waiting.
 */
#include "update/fetch/DownloadRetry.h"

#include <algorithm>
#include <mutex>

namespace tarn {
namespace {

std::mutex gRetryLock;
TDownloadRetry gRetry;

constexpr int kMaxDoublings = 16;

}  // namespace

void SetDownloadRetry(const TDownloadRetry& retry) {
  std::lock_guard guard(gRetryLock);
  gRetry = retry;
}

TDownloadRetry GetDownloadRetry() {
  std::lock_guard guard(gRetryLock);
  return gRetry;
}

StatusVerdict JudgeStatus(int status) {
  if (status >= 200 && status < 300) return StatusVerdict::Success;
  switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
      return StatusVerdict::Transient;
    default:
      return StatusVerdict::Permanent;
  }
}

std::chrono::milliseconds RetryDelay(const TDownloadRetry& retry, int failures,
                                     std::optional<std::chrono::seconds> retryAfter,
                                     std::mt19937& random) {
  if (retryAfter) {
    return std::min(std::chrono::duration_cast<std::chrono::milliseconds>(*retryAfter),
                    retry.MaxRetryAfter);
  }
  // With a FirstDelay of 500 ms, failures 1, 2 and 3 give 500, 1000 and 2000 ms before the spread.
  // The clamp keeps the shift valid for a count of zero or a very large one.
  const int doublings = std::clamp(failures - 1, 0, kMaxDoublings);
  const auto base = retry.FirstDelay.count() * (std::int64_t{1} << doublings);
  std::uniform_real_distribution<double> spread(0.75, 1.25);
  return std::chrono::milliseconds(
      static_cast<std::int64_t>(static_cast<double>(base) * spread(random)));
}

std::chrono::milliseconds TWaitBudget::Take(std::chrono::milliseconds delay) {
  // With 3 s left, a delay of 5 s is granted 3 s and the next one gets 0; a negative delay takes
  // nothing.
  const auto granted = std::clamp(delay, std::chrono::milliseconds(0), left_);
  left_ -= granted;
  return granted;
}

}  // namespace tarn
