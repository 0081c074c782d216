#pragma once

// What the download tests share: a worker that is never started (the test
// thread is its window), the in-process server, a target folder, the log in a
// state folder of its own, and retries that wait on a manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/os/Internet.h"
#include "support/RunLog.h"
#include "tests/common/BlockingChannel.h"
#include "tests/common/Environment.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/ManualClock.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "update/fetch/DownloadRetry.h"
#include "update/run/GFilesThread.h"

namespace tarn::test {

inline std::string RandomBytes(std::size_t size) {
  std::mt19937 generator(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

class DownloadFixture : public ::testing::Test {
 protected:
  DownloadFixture() : savedTimeouts_(GetInternetTimeouts()), savedRetry_(GetDownloadRetry()) {
    TDownloadRetry retry = savedRetry_;
    retry.FirstDelay = std::chrono::milliseconds(10);
    retry.Clock = clock;
    SetDownloadRetry(retry);
  }
  ~DownloadFixture() override {
    SetInternetTimeouts(savedTimeouts_);
    SetDownloadRetry(savedRetry_);
  }

  // Stall limits for one test: nothing for idle, or under minPace bytes/s over paceWindow.
  void ShortenStallLimits(std::chrono::milliseconds idle, std::chrono::milliseconds paceWindow,
                          std::uint32_t minPace = 1024) {
    TInternetTimeouts timeouts = savedTimeouts_;
    timeouts.Idle = idle;
    timeouts.PaceWindow = paceWindow;
    timeouts.MinPace = minPace;
    SetInternetTimeouts(timeouts);
  }

  DownloadOutcome Fetch(const std::string& url, const std::string& name, bool report = true,
                        const FetchTerms& terms = {}) {
    DownloadOutcome outcome;
    RunOnWorker([&] { outcome = worker.DownloadToFile(url, Local(name), report, terms); });
    return outcome;
  }
  bool Download(const std::string& url, const std::string& name, bool report = true) {
    return static_cast<bool>(Fetch(url, name, report));
  }
  std::string Local(const std::string& name) const { return dir.SystemPath() + name; }
  std::vector<std::string> Bar() const { return window.Filtered({"file-"}); }
  std::string Log() const {
    std::error_code error;
    return std::filesystem::exists(LogFilePath(), error) ? ReadFile(LogFilePath()) : std::string();
  }

 public:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  TempDir state;
  ScopedStateFolder stateFolder{state.Path()};
  TTestHandover handover;
  BlockingChannel channel{handover};
  RecordingReceiver window;
  GFilesThread worker{channel, window};
  HttpTestServer server;
  TempDir dir;

 private:
  TInternetTimeouts savedTimeouts_;
  TDownloadRetry savedRetry_;
};

}  // namespace tarn::test
