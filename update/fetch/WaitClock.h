#pragma once

// The clock and the sleep of the download layer's waits (back-off,
// Retry-After, the countdown a player sees), so that tests can run them
// without waiting.

#include <chrono>
#include <memory>
#include <stop_token>

namespace tarn {

class TWaitClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~TWaitClock() = default;
  virtual TimePoint Now() const = 0;
  // Returns at until, or as soon as stop is requested: false then.
  virtual bool SleepUntil(TimePoint until, std::stop_token stop) = 0;
};

// The steady clock, and sleeps that a stop request ends at once.
std::shared_ptr<TWaitClock> SystemWaitClock();

}  // namespace tarn
