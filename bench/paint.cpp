// The cost of one Position change of the progress bars in a shown window,
// against one progress-channel hand-over measured in the same run: during a
// download the file bar moves once per hand-over, so its paint must not
// dwarf the hand-over it rides on.

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "controls/ALProgressBar.h"
#include "platform/gui/Form.h"
#include "platform/handover/Handover.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kPaints = 20000;
constexpr int kHandovers = 200000;
// The window thread serves hand-overs in slices of a few milliseconds and then
// turns its event loop, which puts the painted surface on the display.
constexpr int kPaintsPerLoopTurn = 1000;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MicrosecondsPerPaint(tarn::TALProgressBar& bar, const std::function<int(int)>& position) {
  const auto start = Clock::now();
  for (int i = 0; i < kPaints; ++i) {
    bar.SetPosition(position(i));
    if (i % kPaintsPerLoopTurn == kPaintsPerLoopTurn - 1) QCoreApplication::processEvents();
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kPaints;
}

double MicrosecondsPerHandover(tarn::THandover& handover) {
  QEventLoop loop;
  double perCall = 0;
  volatile int position = 0;
  std::thread worker([&] {
    const auto start = Clock::now();
    for (int i = 0; i < kHandovers; ++i) handover.Synchronize([&] { position = position + 1; });
    perCall = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kHandovers;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return perCall;
}

tarn::TPixels BarPicture() {
  tarn::TPixels image({811, 24}, tarn::TPixelFormat::kRgb32);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      image.SetPixel(x, y, qRgb(x % 256, 40 + 8 * y, 90));
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  tarn::TForm window;
  window.SetClientSize(832, 421);

  // The per-file bar with every default, but where it can be seen.
  auto* fileBar = window.Make<tarn::TALProgressBar>();
  fileBar->SetBounds(180, 300, 200, 20);
  fileBar->SetMax(100 * 1024 * 1024);

  auto* overallBar = window.Make<tarn::TALProgressBar>();
  overallBar->SetBounds(10, 349, 811, 24);
  tarn::TBitmap bitmap;
  bitmap.SetImage(BarPicture());
  overallBar->SetBarBitmap(bitmap);
  overallBar->SetShowBorder(false);
  overallBar->SetShowPosText(false);
  overallBar->SetBackgroundColor(tarn::RGB(41, 13, 7));

  window.Show();
  QEventLoop settle;
  QMetaObject::invokeMethod(&settle, &QEventLoop::quit, Qt::QueuedConnection);
  settle.exec();

  tarn::THandover handover;
  std::vector<double> file, overall, handovers;
  for (int round = 0; round < kRounds; ++round) {
    file.push_back(MicrosecondsPerPaint(*fileBar, [](int i) { return (i + 1) * 1024; }));
    overall.push_back(MicrosecondsPerPaint(*overallBar, [](int i) { return i % 100 + 1; }));
    handovers.push_back(MicrosecondsPerHandover(handover));
  }
  const double fileMedian = Median(file);
  std::printf("paint: platform %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf(
      "paint: file bar 200 x 20, Position change     %8.3f us (median of %d rounds of %d)\n",
      fileMedian, kRounds, kPaints);
  std::printf(
      "paint: overall bar 811 x 24, Position change  %8.3f us (median of %d rounds of %d)\n",
      Median(overall), kRounds, kPaints);
  std::printf(
      "paint: THandover hand-over                    %8.3f us (median of %d rounds of %d)\n",
      Median(handovers), kRounds, kHandovers);
  std::printf("paint: ratio %.3f (goal 3.0)\n", fileMedian / Median(handovers));
  return 0;
}
