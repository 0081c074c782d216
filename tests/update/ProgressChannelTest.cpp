#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/BlockingChannel.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/WorkerHarness.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::RecordingReceiver;
using ::testing::ElementsAre;

// A worker whose body is written by the test.
class ScriptedWorker : public GFilesThread {
 public:
  ScriptedWorker(TProgressChannel& handover, ProgressReceiver& window,
                 std::function<void(ScriptedWorker&)> body, std::atomic<bool>* released)
      : GFilesThread(handover, window), body_(std::move(body)), released_(released) {}
  ~ScriptedWorker() override {
    if (released_ != nullptr) *released_ = true;
  }

 protected:
  void Run() override { body_(*this); }

 private:
  std::function<void(ScriptedWorker&)> body_;
  std::atomic<bool>* released_;
};

struct ChannelFixture : ::testing::Test {
  THandover handover;
  RecordingReceiver window;
  std::atomic<bool> released{false};

  void RunBody(std::function<void(ScriptedWorker&)> body) {
    ASSERT_TRUE(GFilesThread::Start(
        std::make_unique<ScriptedWorker>(handover, window, std::move(body), &released)));
    ASSERT_TRUE(test::WaitForRunToEnd());
    EXPECT_TRUE(released);
  }
};

TEST_F(ChannelFixture, EveryOperationReachesTheWindowThreadInOrder) {
  RunBody([](ScriptedWorker& w) {
    w.HideIdleControls();
    w.SetStatus("Looking for Updates..", " a\\b");
    w.SetFileMax(300);
    w.SetFilePosition(7);
    w.SetOverallMax(4);
    w.SetOverallPosition(2);
    w.NotifyUpdated();
    w.ShowIdleControls();
  });
  EXPECT_THAT(window.events,
              ElementsAre("hide", "status Looking for Updates..| a\\b", "file-max 300",
                          "file-pos 7", "overall-max 4", "overall-pos 2", "updated", "show"));
}

// Positions may overtake one another, but never a blocking operation: the
// window sees the same operations in the same order, each bar's last position
// before each of them, as with a channel that blocks on every report.
TEST_F(ChannelFixture, PositionsKeepTheirPlaceAmongTheBlockingOperations) {
  const auto body = [](ScriptedWorker& w) {
    w.HideIdleControls();
    for (int file = 0; file < 20; ++file) {
      w.SetFileMax(5000);
      for (int bytes = 0; bytes <= 5000; bytes += 10) w.SetFilePosition(bytes);
      w.SetOverallPosition(file + 1);
      w.SetStatus("", "");
    }
    w.SetFilePosition(0);
    w.ShowIdleControls();
  };
  // What the window knows of each bar whenever a blocking operation arrives.
  const auto seen = [](RecordingReceiver& receiver) {
    std::vector<std::string> states;
    std::string file, overall;
    for (const auto& event : receiver.events) {
      if (event.starts_with("file-pos")) {
        file = event;
      } else if (event.starts_with("overall-pos")) {
        overall = event;
      } else {
        std::string state = event;
        state.append(" after ").append(file).append(", ").append(overall);
        states.push_back(std::move(state));
      }
    }
    return states;
  };
  RunBody(body);
  const auto fast = seen(window);
  window.events.clear();
  test::BlockingChannel blocking(handover);
  ASSERT_TRUE(
      GFilesThread::Start(std::make_unique<ScriptedWorker>(blocking, window, body, nullptr)));
  ASSERT_TRUE(test::WaitForRunToEnd());
  EXPECT_EQ(fast, seen(window));
  EXPECT_EQ(window.Filtered({"file-pos"}).size(), 20u * 501 + 1) << "the blocking one sees all";
}

// A busy window thread must not hold the download up: positions are left for
// it, not handed over.
TEST_F(ChannelFixture, ABlockedWindowThreadDoesNotHoldUpPositionReports) {
  std::promise<void> published;
  auto done = published.get_future();
  bool notHeldUp = false;
  // The window thread is busy elsewhere until the worker has reported.
  QTimer::singleShot(0, [&] { notHeldUp = done.wait_for(10s) == std::future_status::ready; });
  RunBody([&](ScriptedWorker& w) {
    for (int i = 0; i <= 100000; ++i) w.SetFilePosition(i);
    published.set_value();
    w.SetStatus("", "");
  });
  EXPECT_TRUE(notHeldUp);
  EXPECT_THAT(window.events, ElementsAre("file-pos 100000", "status |"));
}

TEST_F(ChannelFixture, WorkerWaitsForEachOperation) {
  std::atomic<bool> windowDone{false};
  window.onEvent = [&](const std::string&) {
    std::this_thread::sleep_for(30ms);
    windowDone = true;
  };
  bool sawDone = false;
  RunBody([&](ScriptedWorker& w) {
    w.SetStatus("", "");
    sawDone = windowDone;
  });
  EXPECT_TRUE(sawDone);
}

TEST_F(ChannelFixture, WorkerEndedByAnErrorReleasesItselfWithoutFurtherReport) {
  RunBody([](ScriptedWorker& w) {
    w.HideIdleControls();
    throw std::runtime_error("a step failed");
  });
  EXPECT_THAT(window.events, ElementsAre("hide"));
  EXPECT_FALSE(GFilesThread::IsRunBusy());
}

// The busy mark goes last: while any part of the worker is still being taken
// apart, no new run can start.
class WatchedWorker : public ScriptedWorker {
 public:
  WatchedWorker(TProgressChannel& handover, ProgressReceiver& window, std::atomic<bool>* released,
                std::atomic<bool>& busyWhileReleased)
      : ScriptedWorker(
            handover, window, [](ScriptedWorker& w) { w.ShowIdleControls(); }, released),
        busyWhileReleased_(busyWhileReleased) {}
  ~WatchedWorker() override { busyWhileReleased_ = GFilesThread::IsRunBusy(); }

 private:
  std::atomic<bool>& busyWhileReleased_;
};

TEST_F(ChannelFixture, TheRunIsBusyUntilTheWorkerIsWhollyGone) {
  std::atomic<bool> busyWhileReleased{false};
  ASSERT_TRUE(GFilesThread::Start(
      std::make_unique<WatchedWorker>(handover, window, &released, busyWhileReleased)));
  ASSERT_TRUE(test::WaitForRunToEnd());
  EXPECT_TRUE(released) << "not busy before the worker is gone";
  EXPECT_TRUE(busyWhileReleased);
}

// What the libraries clean up as the thread exits (curl's TLS state, for one)
// must be over before the program exits and runs their cleanups at exit.
struct ThreadExitCleanup {
  std::atomic<bool>* done = nullptr;
  ~ThreadExitCleanup() {
    std::this_thread::sleep_for(50ms);  // a cleanup still at work when the run is over
    if (done != nullptr) *done = true;
  }
};

TEST_F(ChannelFixture, ARunIsOverOnlyOnceItsThreadsExitCleanupsAre) {
  std::atomic<bool> cleanedUp{false};
  ASSERT_TRUE(GFilesThread::Start(std::make_unique<ScriptedWorker>(
      handover, window,
      [&](ScriptedWorker&) {
        thread_local ThreadExitCleanup cleanup;
        cleanup.done = &cleanedUp;
      },
      &released)));
  while (GFilesThread::IsRunBusy()) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(cleanedUp);
}

TEST_F(ChannelFixture, OnlyOneRunAtATime) {
  std::atomic<bool> letGo{false};
  ASSERT_TRUE(GFilesThread::Start(std::make_unique<ScriptedWorker>(
      handover, window,
      [&](ScriptedWorker&) {
        while (!letGo) std::this_thread::sleep_for(1ms);
      },
      &released)));
  std::atomic<bool> secondReleased{false};
  EXPECT_TRUE(GFilesThread::IsRunBusy());
  EXPECT_FALSE(GFilesThread::Start(std::make_unique<ScriptedWorker>(
      handover, window, [](ScriptedWorker& w) { w.HideIdleControls(); }, &secondReleased)));
  EXPECT_TRUE(secondReleased) << "a refused worker is discarded";
  letGo = true;
  ASSERT_TRUE(test::WaitForRunToEnd());
  EXPECT_TRUE(window.events.empty());
}

}  // namespace
}  // namespace tarn
