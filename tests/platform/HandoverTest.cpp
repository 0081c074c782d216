/*
 * Checks that Synchronize moves a call from a worker to the window thread, holds the worker until
 * the call is over and passes an exception back to it. The test's own thread plays the window
 * thread, and a call runs only while that thread processes Qt events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/handover/Handover.h"
#include "tests/common/WorkerHarness.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

TEST(Handover, CallRunsOnTheWindowThreadWhileTheWorkerWaits) {
  THandover handover;
  const auto windowThread = std::this_thread::get_id();
  std::thread::id ranOn;
  bool finished = false;
  test::RunOnWorker([&] {
    handover.Synchronize([&] {
      ranOn = std::this_thread::get_id();
      // The pause exposes a Synchronize that returns early: finished would still be false at the
      // worker's check.
      std::this_thread::sleep_for(20ms);
      finished = true;
    });
    // The worker only gets here once the call is over.
    EXPECT_TRUE(finished);
  });
  EXPECT_EQ(ranOn, windowThread);
}

TEST(Handover, ManyHandOversRunOnceEachInOrder) {
  THandover handover;
  int next = 0;
  bool inOrder = true;
  test::RunOnWorker([&] {
    for (int i = 0; i < 20000; ++i) {
      handover.Synchronize([&, i] {
        inOrder = inOrder && next == i;
        ++next;
      });
    }
  });
  EXPECT_EQ(next, 20000);
  EXPECT_TRUE(inOrder);
}

TEST(Handover, WaitsUntilTheWindowThreadProcessesMessages) {
  THandover handover;
  std::atomic<bool> ran{false};
  std::thread worker([&] { handover.Synchronize([&] { ran = true; }); });
  // Time enough for the worker to hand over; with no events processed, the call still must not
  // run.
  std::this_thread::sleep_for(100ms);  // the window thread is busy elsewhere
  EXPECT_FALSE(ran);
  while (!ran) QCoreApplication::processEvents();
  // Joining before the loop above would deadlock, because the worker waits for this thread to
  // process events.
  worker.join();
}

TEST(Handover, AnErrorInTheCallReachesTheWorker) {
  THandover handover;
  EXPECT_THROW(
      test::RunOnWorker([&] { handover.Synchronize([] { throw std::runtime_error("boom"); }); }),
      std::runtime_error);
}

TEST(Handover, TwoWorkersTakeTurns) {
  THandover handover;
  // A plain int is enough: both workers' increments run on the window thread, so 2 x 2000 calls
  // give exactly 4000.
  int count = 0;
  test::RunOnWorker([&] {
    std::thread other([&] {
      for (int i = 0; i < 2000; ++i) handover.Synchronize([&] { ++count; });
    });
    for (int i = 0; i < 2000; ++i) handover.Synchronize([&] { ++count; });
    other.join();
  });
  EXPECT_EQ(count, 4000);
}

}  // namespace
}  // namespace tarn
