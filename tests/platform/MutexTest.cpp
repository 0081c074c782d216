#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/os/Mutex.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Two threads take turns many times, each waking the other: a lost wake-up
// hangs the test, and a turn taken outside the lock shows in the count.
TEST(Mutex, TurnsHandedBackAndForthAreNeitherLostNorShared) {
  constexpr int kTurns = 20000;
  TMutex mutex;
  TConditionVariable changed;
  int turn = 0;  // even: the first thread's, odd: the second's
  int counted = 0;
  auto take = [&](int parity) {
    for (int i = 0; i < kTurns; ++i) {
      std::unique_lock lock(mutex);
      changed.Wait(lock, [&] { return turn % 2 == parity; });
      ++counted;
      ++turn;
      changed.NotifyOne();
    }
  };
  std::thread second(take, 1);
  take(0);
  second.join();
  EXPECT_EQ(counted, 2 * kTurns);
  EXPECT_EQ(turn, 2 * kTurns);
}

TEST(Mutex, AWaitEndsAtItsDeadlineOrWhenItsConditionHolds) {
  TMutex mutex;
  TConditionVariable changed;
  bool ready = false;
  std::unique_lock lock(mutex);
  const auto past = TConditionVariable::Clock::now() - 1ms;
  EXPECT_FALSE(changed.WaitUntil(lock, past));
  EXPECT_FALSE(changed.WaitUntil(lock, past, [&] { return ready; }));
  EXPECT_TRUE(lock.owns_lock());

  std::thread other([&] {
    // Free only once the wait below lets it go.
    const std::lock_guard guard(mutex);
    ready = true;
    changed.NotifyAll();
  });
  EXPECT_TRUE(changed.WaitFor(lock, 10min, [&] { return ready; }));
  EXPECT_TRUE(lock.owns_lock());
  lock.unlock();
  other.join();
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
}  // namespace tarn
