#include "update/fetch/WaitClock.h"

#include <condition_variable>
#include <mutex>

namespace tarn {
namespace {

class SystemClock final : public TWaitClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  bool SleepUntil(TimePoint until, std::stop_token stop) override {
    std::mutex lock;
    std::condition_variable_any woken;
    std::unique_lock guard(lock);
    woken.wait_until(guard, stop, until, [] { return false; });
    return !stop.stop_requested();
  }
};

}  // namespace

std::shared_ptr<TWaitClock> SystemWaitClock() {
  // Never destroyed: a worker may still wait while the process exits.
  static const auto* clock = new std::shared_ptr<TWaitClock>(std::make_shared<SystemClock>());
  return *clock;
}

}  // namespace tarn
