#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/common/RecordingReceiver.h"
#include "tests/common/WorkerHarness.h"
#include "update/GFilesThread.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::RecordingReceiver;
using ::testing::ElementsAre;

// A worker whose body is written by the test.
class ScriptedWorker : public GFilesThread {
 public:
  ScriptedWorker(THandover& handover, ProgressReceiver& window,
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
    w.StatusText = "Looking for Updates..";
    w.DetailText = " a\\b";
    w.SetStatus();
    w.ProgressTarget = 0;
    w.ProgressValue = 300;
    w.SetFileMax();
    w.ProgressValue = 7;
    w.SetFilePosition();
    w.ProgressTarget = 1;
    w.ProgressValue = 4;
    w.SetOverallMax();
    w.ProgressValue = 2;
    w.SetOverallPosition();
    w.NotifyUpdated();
    w.ShowIdleControls();
  });
  EXPECT_THAT(window.events,
              ElementsAre("hide", "status Looking for Updates..| a\\b", "file-max 300",
                          "file-pos 7", "overall-max 4", "overall-pos 2", "updated", "show"));
}

TEST_F(ChannelFixture, MaximumGoesToTheBarThatProgressTargetNames) {
  RunBody([](ScriptedWorker& w) {
    w.ProgressValue = 5;
    for (int target : {1, 0, 2, -1}) {
      w.ProgressTarget = target;
      w.SetFileMax();  // the same routine as SetOverallMax
      w.SetOverallMax();
    }
  });
  EXPECT_THAT(window.events,
              ElementsAre("overall-max 5", "overall-max 5", "file-max 5", "file-max 5"));
}

TEST_F(ChannelFixture, WorkerWaitsForEachOperation) {
  std::atomic<bool> windowDone{false};
  window.onEvent = [&](const std::string&) {
    std::this_thread::sleep_for(30ms);
    windowDone = true;
  };
  bool sawDone = false;
  RunBody([&](ScriptedWorker& w) {
    w.SetStatus();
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
