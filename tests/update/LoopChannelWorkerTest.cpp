#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/LoopChannel.h"
#include "tests/common/BlockingChannel.h"
#include "tests/common/RecordingReceiver.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

// A worker whose body is written by the test.
class ScriptedWorker : public GFilesThread {
 public:
  ScriptedWorker(TProgressChannel& channel, ProgressReceiver& receiver,
                 std::function<void(GFilesThread&)> body)
      : GFilesThread(channel, receiver), body_(std::move(body)) {}

 protected:
  void Run() override { body_(*this); }

 private:
  std::function<void(GFilesThread&)> body_;
};

// What the receiver knows of each bar whenever a blocking operation arrives.
std::vector<std::string> StatesAtEachOperation(const test::RecordingReceiver& receiver) {
  std::vector<std::string> states;
  std::string file, overall;
  for (const auto& event : receiver.events) {
    if (event.starts_with("file-pos")) {
      file = event;
    } else if (event.starts_with("overall-pos")) {
      overall = event;
    } else {
      states.push_back(event);
      states.back().append(" after ").append(file).append(", ").append(overall);
    }
  }
  return states;
}

// A front end without a toolkit serves the worker from its own thread: the
// same operations arrive in the same order as through a channel that blocks
// on every report, each bar's last position before each of them.
TEST(LoopChannelWorker, PositionsKeepTheirPlaceAmongTheBlockingOperations) {
  const auto body = [](GFilesThread& w) {
    w.HideIdleControls();
    for (int file = 0; file < 20; ++file) {
      w.SetFileMax(5000);
      for (int bytes = 0; bytes <= 5000; bytes += 10) w.SetFilePosition(bytes);
      w.SetOverallPosition(file + 1);
      w.SetStatus("Downloading..", "file " + std::to_string(file));
    }
    w.SetFilePosition(0);
    w.ShowIdleControls();
  };
  const auto runThrough = [&body](TLoopChannel& loop, TProgressChannel& channel) {
    test::RecordingReceiver receiver;
    EXPECT_TRUE(GFilesThread::Start(std::make_unique<ScriptedWorker>(channel, receiver, body)));
    loop.RunWhile([] { return GFilesThread::IsRunBusy(); });
    return receiver;
  };
  TLoopChannel loop;
  const auto fast = runThrough(loop, loop);
  test::BlockingChannel blocking(loop);
  const auto everyReport = runThrough(loop, blocking);
  EXPECT_EQ(StatesAtEachOperation(fast), StatesAtEachOperation(everyReport));
  EXPECT_EQ(everyReport.Filtered({"file-pos"}).size(), 20u * 501 + 1);
  EXPECT_TRUE(fast.Filtered({"WRONG THREAD"}).empty());
}

}  // namespace
}  // namespace tarn
