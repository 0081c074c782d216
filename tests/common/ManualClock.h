#pragma once

#include <chrono>
#include <mutex>
#include <stop_token>
#include <vector>

#include "update/fetch/WaitClock.h"

namespace tarn::test {

// A clock that moves only when something sleeps on it, at once and by
// exactly the time asked: timed behaviour is tested by what it waited, never
// by how long the machine took. A stop request ends a sleep as the real one
// does.
class ManualClock final : public TWaitClock {
 public:
  TimePoint Now() const override;
  bool SleepUntil(TimePoint until, std::stop_token stop) override;

  // Every sleep in turn, and their sum.
  std::vector<std::chrono::milliseconds> Sleeps() const;
  std::chrono::milliseconds Slept() const;

 private:
  mutable std::mutex lock_;
  TimePoint now_{};
  std::vector<std::chrono::milliseconds> sleeps_;
};

}  // namespace tarn::test
