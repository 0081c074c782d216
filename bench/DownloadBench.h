#pragma once

// What the download benchmarks share: DownloadToFile driven through the real
// progress channel (a worker thread downloads, this thread runs the Qt event
// loop and serves every hand-over), a command timed as a whole process, and
// medians.

#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/handover/Handover.h"
#include "platform/os/ProgressChannel.h"
#include "update/run/GFilesThread.h"
#include "update/run/ProgressReceiver.h"

extern char** environ;

namespace tarn::bench {

using Clock = std::chrono::steady_clock;

// The window side: keeps what a bar would be given.
class BarOnly : public ProgressReceiver {
 public:
  void SetStatus(const std::string&, const std::string&) override {}
  void SetFileMax(std::int32_t) override {}
  void SetOverallMax(std::int32_t) override {}
  void SetFilePosition(std::int32_t value) override { position = value; }
  void SetOverallPosition(std::int32_t) override {}
  void HideIdleControls() override {}
  void ShowIdleControls() override {}
  void NotifyUpdated() override {}
  std::int32_t position = 0;
};

// Runs this thread's event loop until every position posted through the
// channel so far has reached the window: they arrive a frame late, and the
// window stand-in must outlive them.
inline void DrainPosts(TProgressChannel& channel) {
  QEventLoop loop;
  channel.Post([&loop] { loop.quit(); });
  loop.exec();
}

struct Job {
  std::string url;
  std::string localPath;  // in the system's form
};

// Wall seconds for fetching every job in turn on one worker thread, while
// this thread sits in its event loop as the window's thread does. Without
// reports only the final reset of the bar crosses to this thread.
inline double TimeDownloads(THandover& handover, const std::vector<Job>& jobs, bool report = true) {
  BarOnly window;
  GFilesThread worker(handover, window);
  QEventLoop loop;
  bool allFetched = true;
  const auto start = Clock::now();
  std::thread thread([&] {
    for (const auto& job : jobs)
      allFetched &= static_cast<bool>(worker.DownloadToFile(job.url, job.localPath, report));
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  DrainPosts(handover);
  if (!allFetched) throw std::runtime_error("a download failed");
  return seconds;
}

// Wall seconds for running a program to its end; throws unless it succeeds.
inline double TimeCommand(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot run " + args[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return seconds;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace tarn::bench
