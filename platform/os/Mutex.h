#pragma once

// A mutex and a condition variable for the engine's threads, used as the
// standard ones are (std::lock_guard, std::unique_lock). On POSIX systems
// they are the standard library's. On Windows they are the system's slim
// reader/writer lock and condition variable: the standard ones of the MinGW
// build wait on kernel events and semaphores, and under Wine every such
// wait and wake-up is a round trip to the Wine server, a millisecond or more
// on a busy machine, while these stay in the process (on futexes under Wine).

#include <chrono>
#include <cstddef>
#include <mutex>

namespace tarn {

class TMutex {
 public:
  TMutex() noexcept;
  ~TMutex();
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  // The names std::lock_guard and std::unique_lock call.
  void lock() noexcept;      // NOLINT(readability-identifier-naming)
  void unlock() noexcept;    // NOLINT(readability-identifier-naming)
  bool try_lock() noexcept;  // NOLINT(readability-identifier-naming)

 private:
  friend class TConditionVariable;
  alignas(std::max_align_t) std::byte native_[64];
};

class TConditionVariable {
 public:
  using Clock = std::chrono::steady_clock;

  TConditionVariable() noexcept;
  ~TConditionVariable();
  TConditionVariable(const TConditionVariable&) = delete;
  TConditionVariable& operator=(const TConditionVariable&) = delete;

  void NotifyOne() noexcept;
  void NotifyAll() noexcept;

  // lock is held on entry and on return; a wait may end without a
  // notification, so callers wait for a condition.
  void Wait(std::unique_lock<TMutex>& lock);
  // False once the deadline has passed.
  bool WaitUntil(std::unique_lock<TMutex>& lock, Clock::time_point deadline);

  template <class Predicate>
  void Wait(std::unique_lock<TMutex>& lock, Predicate done) {
    while (!done()) Wait(lock);
  }
  // done() as it stands at the deadline, or true as soon as it holds.
  template <class Predicate>
  bool WaitUntil(std::unique_lock<TMutex>& lock, Clock::time_point deadline, Predicate done) {
    while (!done()) {
      if (!WaitUntil(lock, deadline)) return done();
    }
    return true;
  }
  template <class Rep, class Period, class Predicate>
  bool WaitFor(std::unique_lock<TMutex>& lock, std::chrono::duration<Rep, Period> wait,
               Predicate done) {
    return WaitUntil(lock, Clock::now() + wait, std::move(done));
  }

 private:
  alignas(std::max_align_t) std::byte native_[64];
};

}  // namespace tarn
