// The cost of one progress-channel hand-over (worker -> window thread and
// back) on a real Qt event loop, against Qt's own blocking queued call.

#include "platform/qt/Handover.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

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
  std::vector<double> ours, qt;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(MicrosecondsPerCall(
        kOursCalls, [&] { handover.Synchronize([&] { position = position + 1; }); }));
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
      "handover: Qt BlockingQueuedConnection  %8.3f us per hand-over (median of %d rounds of %d)\n",
      qtMedian, kRounds, kQtCalls);
  std::printf("handover: ratio %.3f (goal 0.10)\n", oursMedian / qtMedian);
  return 0;
}
