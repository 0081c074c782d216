// The cost of one progress-channel hand-over (worker -> window thread and
// back) on a real Qt event loop, against Qt's own blocking queued call. The
// channel without a toolkit (the terminal's) is shown beside it.

#include "platform/handover/Handover.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "platform/os/LoopChannel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs work on a worker thread while this thread runs its event loop; the
// work's duration in microseconds per call.
double MicrosecondsPerCall(int calls, const std::function<void()>& oneCall) {
  QEventLoop loop;
  double perCall = 0;
  std::thread worker([&] {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) oneCall();
    perCall = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return perCall;
}

// The same with the front end's own loop serving the channel.
double LoopMicrosecondsPerCall(tarn::TLoopChannel& channel, int calls,
                               const std::function<void()>& oneCall) {
  std::atomic<bool> done{false};
  double perCall = 0;
  std::thread worker([&] {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) oneCall();
    perCall = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
    done = true;
  });
  channel.RunWhile([&] { return !done; });
  worker.join();
  return perCall;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QObject windowSide;
  tarn::THandover handover;
  volatile int position = 0;  // what a bar's setter would receive

  constexpr int kRounds = 7;
  constexpr int kOursCalls = 200000;
  constexpr int kQtCalls = 20000;
  tarn::TLoopChannel loopChannel;
  std::vector<double> ours, qt, loop;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(MicrosecondsPerCall(
        kOursCalls, [&] { handover.Synchronize([&] { position = position + 1; }); }));
    loop.push_back(LoopMicrosecondsPerCall(loopChannel, kOursCalls, [&] {
      loopChannel.Synchronize([&] { position = position + 1; });
    }));
    qt.push_back(MicrosecondsPerCall(kQtCalls, [&] {
      QMetaObject::invokeMethod(
          &windowSide, [&] { position = position + 1; }, Qt::BlockingQueuedConnection);
    }));
  }
  const double oursMedian = Median(ours);
  const double qtMedian = Median(qt);
  std::printf(
      "handover: THandover                    %8.3f us per hand-over (median of %d rounds of %d)\n",
      oursMedian, kRounds, kOursCalls);
  std::printf(
      "handover: TLoopChannel (no toolkit)    %8.3f us per hand-over (median of %d rounds of %d)\n",
      Median(loop), kRounds, kOursCalls);
  std::printf(
      "handover: Qt BlockingQueuedConnection  %8.3f us per hand-over (median of %d rounds of %d)\n",
      qtMedian, kRounds, kQtCalls);
  std::printf("handover: ratio %.3f (goal 0.10)\n", oursMedian / qtMedian);
  return 0;
}
