/*
 * Keeps a simulated time that SleepUntil moves forward without blocking, under a mutex shared with
 * the readers.
 */
#include "tests/common/ManualClock.h"

#include <numeric>

namespace tarn::test {

ManualClock::TimePoint ManualClock::Now() const {
  const std::lock_guard guard(lock_);
  return now_;
}

bool ManualClock::SleepUntil(TimePoint until, std::stop_token stop) {
  // A requested stop leaves both the time and the record untouched.
  if (stop.stop_requested()) return false;
  const std::lock_guard guard(lock_);
  // A deadline already reached succeeds but records no sleep.
  if (until > now_) {
    sleeps_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(until - now_));
    now_ = until;
  }
  return true;
}

std::vector<std::chrono::milliseconds> ManualClock::Sleeps() const {
  const std::lock_guard guard(lock_);
  return sleeps_;
}

std::chrono::milliseconds ManualClock::Slept() const {
  const auto sleeps = Sleeps();
  return std::accumulate(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(0));
}

}  // namespace tarn::test
