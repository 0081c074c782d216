#pragma once

// What the update-run benchmarks share: a whole run started as the window
// starts it (GFilesThread::Start) and observed through the real progress
// channel while this thread runs a Qt event loop, and a window stand-in that
// keeps what the window would be given.

#include <QEventLoop>
#include <QTimer>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/DownloadBench.h"
#include "platform/handover/Handover.h"
#include "platform/os/Paths.h"
#include "update/run/GFilesThread.h"
#include "update/run/ProgressReceiver.h"

namespace tarn::bench {

// The window side: keeps the values, as the main window does, and tallies
// what a benchmark must check afterwards.
class KeptValues : public ProgressReceiver {
 public:
  void SetStatus(const std::string& status, const std::string& detail) override {
    // A download's later captions (its speed) are not another file.
    if (status == "Downloading.." && Status != status) ++Downloaded;
    Status = status;
    Detail = detail;
    if (status == "Checking..") ++Checked;
    if (status == "Update Failed") Failed = true;
  }
  void SetFileMax(std::int32_t value) override { FileMax = value; }
  void SetOverallMax(std::int32_t value) override { OverallMax = value; }
  void SetFilePosition(std::int32_t value) override { FilePosition = value; }
  void SetOverallPosition(std::int32_t value) override { OverallPosition = value; }
  void HideIdleControls() override { IdleShown = false; }
  void ShowIdleControls() override { IdleShown = true; }
  void NotifyUpdated() override { ++Updated; }

  std::string Status, Detail;
  std::int32_t FileMax = 0, OverallMax = 0, FilePosition = 0, OverallPosition = 0;
  bool IdleShown = true;
  bool Failed = false;
  long Checked = 0, Downloaded = 0, Updated = 0;
};

// Wall seconds of one whole run in the current directory, from its start to
// the worker's release, while this thread's event loop serves the channel.
inline double TimeRun(THandover& handover, ProgressReceiver& window, const std::string& baseUrl) {
  RunSettings settings;
  settings.PatchUrl = baseUrl;
  settings.GameDir = GetCurrentDir() + "\\";
  auto worker = std::make_unique<GFilesThread>(handover, window, std::move(settings));
  QEventLoop loop;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll, &QTimer::timeout, [&loop] {
    if (!GFilesThread::IsRunBusy()) loop.quit();
  });
  const auto start = Clock::now();
  if (!GFilesThread::Start(std::move(worker))) throw std::runtime_error("a run is already busy");
  poll.start(1);
  loop.exec();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  DrainPosts(handover);
  return seconds;
}

// The one-minute load average: the figures mean little on a busy machine.
inline std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string value;
  file >> value;
  return value;
}

}  // namespace tarn::bench
