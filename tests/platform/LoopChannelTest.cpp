/*
 * Checks the channel through which workers run calls on the thread that sits in RunWhile. The
 * test's thread is that loop thread: it starts the workers, serves them until its condition fails,
 * and only then joins them. Synchronize is held to blocking its worker and returning exceptions,
 * Post to the thread and order of its calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/LoopChannel.h"

namespace tarn {
namespace {

// Runs work on threads of their own while this thread serves the channel,
// until every one of them is done.
void ServeWhileWorking(TLoopChannel& channel, int workers, const std::function<void()>& work) {
  // Set to the full number before any thread starts, so the loop cannot see 0 while some are still
  // to come. Atomic because the workers lower it while the loop reads it.
  std::atomic<int> running{workers};
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      work();
      // Comes after the work, so the loop keeps serving while this worker may still hand over. An
      // exception escaping work would end the process, so the work has to catch its own.
      --running;
    });
  }
  channel.RunWhile([&] { return running > 0; });
  // Joining before RunWhile would deadlock: the workers wait in Synchronize for this thread.
  for (auto& thread : threads) thread.join();
}

TEST(LoopChannel, CallsRunOnTheLoopThreadOnceEachInOrderWhileTheirWorkerWaits) {
  TLoopChannel channel;
  const auto loopThread = std::this_thread::get_id();
  int calls = 0;
  bool allOnTheLoop = true;
  // Atomic because both workers may clear it; calls and allOnTheLoop change only on the loop
  // thread.
  std::atomic<bool> eachDoneBeforeReturn{true};
  ServeWhileWorking(channel, 2, [&] {
    std::vector<int> mine;
    for (int i = 0; i < 20000; ++i) {
      // The call appends to the worker's own list, so after the call for i = 0 the size must be 1.
      // The worker reads the list without a lock, relying on Synchronize returning only after the
      // call is over.
      channel.Synchronize([&, i] {
        allOnTheLoop = allOnTheLoop && std::this_thread::get_id() == loopThread;
        ++calls;
        mine.push_back(i);
      });
      if (mine.size() != static_cast<std::size_t>(i) + 1) eachDoneBeforeReturn = false;
    }
  });
  EXPECT_EQ(calls, 40000);
  EXPECT_TRUE(allOnTheLoop);
  EXPECT_TRUE(eachDoneBeforeReturn);
}

TEST(LoopChannel, AnErrorInACallReachesItsWorkerAndTheLoopGoesOn) {
  TLoopChannel channel;
  std::string caught;
  bool laterCallRan = false;
  ServeWhileWorking(channel, 1, [&] {
    try {
      channel.Synchronize([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    channel.Synchronize([&] { laterCallRan = true; });
  });
  EXPECT_EQ(caught, "boom");
  EXPECT_TRUE(laterCallRan);
}

TEST(LoopChannel, PostsRunOnTheLoopThreadInTheOrderMade) {
  TLoopChannel channel;
  const auto loopThread = std::this_thread::get_id();
  std::vector<int> ran;
  bool allOnTheLoop = true;
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) {
      // i is captured by value because a post may run after the worker's loop has moved on.
      channel.Post([&, i] {
        allOnTheLoop = allOnTheLoop && std::this_thread::get_id() == loopThread;
        ran.push_back(i);
      });
    }
  });
  // The condition reads ran without a lock, so it must be evaluated on this thread, where the
  // posts append.
  channel.RunWhile([&] { return ran.size() < 1000; });
  worker.join();
  std::vector<int> expected(1000);
  for (int i = 0; i < 1000; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(ran, expected);
  EXPECT_TRUE(allOnTheLoop);
}

// A worker may hand over before the front end's thread gets to its loop.
TEST(LoopChannel, AHandOverMadeBeforeTheLoopRunsWaitsForIt) {
  TLoopChannel channel;
  std::atomic<bool> handedOver{false};
  std::atomic<bool> ran{false};
  std::thread worker([&] {
    handedOver = true;
    channel.Synchronize([&] { ran = true; });
  });
  while (!handedOver) std::this_thread::yield();
  // The flag is raised just before Synchronize, so the call may or may not be queued yet; either
  // way nothing has served it.
  EXPECT_FALSE(ran);
  channel.RunWhile([&] { return !ran; });
  worker.join();
  EXPECT_TRUE(ran);
}

// The run's end is a flag another thread clears, without handing anything over.
TEST(LoopChannel, TheLoopEndsWhenItsConditionFailsWithNothingToServe) {
  TLoopChannel channel;
  std::atomic<bool> busy{true};
  std::thread worker([&] { busy = false; });
  // The flag may fall while the loop is already waiting, and no call arrives to wake it, so
  // RunWhile has to look at its condition again by itself.
  channel.RunWhile([&] { return busy.load(); });
  worker.join();
  EXPECT_FALSE(busy);
}

}  // namespace
}  // namespace tarn
