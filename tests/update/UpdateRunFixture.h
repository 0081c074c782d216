#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "tests/common/BlockingChannel.h"
#include "tests/common/Environment.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/ManualClock.h"
#include "tests/common/PatchSet.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "update/fetch/DownloadRetry.h"
#include "update/run/GFilesThread.h"

namespace tarn::test {

// A game directory inside a scratch folder (so that anything written beside
// it shows), a patch server, and whole runs observed through the channel.
struct UpdateRun : ::testing::Test {
  TempDir scratch;
  std::filesystem::path game = scratch / "game";
  std::filesystem::path served = scratch / "server";
  PatchSet patch{served};
  HttpTestServer server;
  TTestHandover handover;
  BlockingChannel channel{handover};
  RecordingReceiver window;

  TempDir state;
  ScopedStateFolder stateFolder{state.Path()};
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::optional<std::string> publicKey;  // options.ini's PublicKey for the runs; nothing: none
  std::string listChannel = "main";      // options.ini's Channel
  // The time signed lists are judged by; nothing: the real clock.
  std::optional<std::chrono::system_clock::time_point> listTime;

  UpdateRun() {
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(served);
    server.ServeDirectory(served);
    TDownloadRetry quick = savedRetry;
    quick.FirstDelay = std::chrono::milliseconds(10);
    quick.Clock = clock;
    SetDownloadRetry(quick);
  }
  ~UpdateRun() override { SetDownloadRetry(savedRetry); }
  TDownloadRetry savedRetry = GetDownloadRetry();

  // url: the PatchUrl, this server's address when not given.
  void RunUpdate(bool forced = false, const std::optional<std::string>& url = std::nullopt,
                 bool startedByScript = false) {
    window.events.clear();
    test::ScopedCurrentDir here(game);
    RunSettings settings;
    settings.PatchUrl = url.value_or(server.Url("/"));
    settings.PublicKey = publicKey;
    settings.Channel = listChannel;
    if (listTime) settings.ListClock = [time = *listTime] { return time; };
    settings.ForceFullCheck = forced;
    settings.StartedByUpdateScript = startedByScript;
    settings.GameDir = FromNativePath(game) + "\\";
    ASSERT_TRUE(
        GFilesThread::Start(std::make_unique<GFilesThread>(channel, window, std::move(settings))));
    // Only a run that hangs takes this long, even on a machine busy with
    // other work.
    ASSERT_TRUE(test::WaitForRunToEnd(std::chrono::minutes(4)));
  }

  // The run's own reports, without the byte-level file bar.
  std::vector<std::string> Steps() const {
    return window.Filtered({"hide", "show", "status", "overall-", "updated", "failed"});
  }
  int Fetches(const std::string& target) const { return server.RequestCount(target); }
  // The published file at target served with its last bytes 128 every 10 ms,
  // so that a run sees it on its way; its size.
  std::size_t Trickle(const std::string& target, std::size_t lastBytes) {
    std::string body = test::ReadFile(served / target.substr(1));
    const std::size_t size = body.size();
    test::Reply reply = test::Reply::Faulty(test::Fault::kTrickle, std::move(body),
                                            size > lastBytes ? size - lastBytes : 0);
    reply.trickleEvery = std::chrono::milliseconds(10);
    reply.trickleBytes = 128;
    server.Set(target, std::move(reply));
    return size;
  }
  // Files beside the game and the server folders: there must never be any.
  std::string WrittenOutside() const {
    std::string outside;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.Path())) {
      const auto relative =
          std::filesystem::relative(entry.path(), scratch.Path()).generic_string();
      if (relative.rfind("game", 0) != 0 && relative.rfind("server", 0) != 0)
        outside += relative + "\n";
    }
    return outside;
  }
  std::string Game(const std::string& relative) const { return ReadFile(game / relative); }
  // The log's last line without its timestamp.
  std::string LastLogLine() const {
    const std::string log = ReadFile(state / "TarnUpdater/launcher.log");
    const auto start = log.rfind('\n', log.size() - 2);
    const std::string line = log.substr(start == std::string::npos ? 0 : start + 1);
    return line.substr(line.find("  ") + 2, line.size() - line.find("  ") - 3);
  }
  // The end of a run that failed for reason, as the window sees it.
  std::vector<std::string> FailedEnding(const std::string& reason) const {
    return {"status Update Failed|" + reason, "failed " + reason, "show"};
  }
  std::vector<std::string> LastSteps(std::size_t count) const {
    const auto steps = Steps();
    return {steps.end() - static_cast<std::ptrdiff_t>(std::min(count, steps.size())), steps.end()};
  }
};

}  // namespace tarn::test
