#pragma once

// One 256 MiB file from nginx on 127.0.0.1: DownloadToFile (the real progress
// channel, served by this thread's Qt event loop) against "curl -o" of the
// same file, optionally while processes keep the cores busy throughout, for
// both alike. Prints the figures and the ratio.

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/CpuLoad.h"
#include "bench/DownloadBench.h"
#include "bench/RunBench.h"
#include "tests/common/NginxServer.h"
#include "tests/common/TempDir.h"

namespace tarn::bench {

struct LargeDownloadSetup {
  const char* Name;  // what each line of output starts with
  double Goal;
  int Rounds;
  int BusyProcesses = 0;
};

inline std::string RandomBytes(std::size_t size) {
  std::mt19937_64 generator(42);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = generator();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

inline int LargeDownloadBench(const LargeDownloadSetup& setup, int argc, char** argv) {
  constexpr std::size_t kSize = 256u << 20;
  QCoreApplication application(argc, argv);
  THandover handover;
  test::TempDir served, out;
  const std::string body = RandomBytes(kSize);
  test::WriteFile(served / "large.bin", body);
  test::NginxServer nginx(served.Path());
  const std::string url = nginx.Url("/large.bin");
  const std::string curlOut = (out / "curl.bin").string();
  const Job ours{url, out.SystemPath() + "ours.bin"};
  const char* name = setup.Name;

  const std::string loadBefore = LoadAverage();
  std::vector<double> oursSeconds, curlSeconds;
  {
    const TCpuLoad busy(setup.BusyProcesses);
    for (int round = 0; round < setup.Rounds; ++round) {
      oursSeconds.push_back(TimeDownloads(handover, {ours}));
      curlSeconds.push_back(TimeCommand({"curl", "-s", "-o", curlOut, url}));
    }
  }
  if (test::ReadFile(out / "ours.bin") != body || test::ReadFile(curlOut) != body) {
    std::fprintf(stderr, "%s: a copy differs from the served file\n", name);
    return 1;
  }
  const double oursMedian = Median(oursSeconds);
  const double curlMedian = Median(curlSeconds);
  const double mib = static_cast<double>(kSize) / (1 << 20);
  std::printf("%s: 256 MiB from nginx on 127.0.0.1, median of %d rounds", name, setup.Rounds);
  if (setup.BusyProcesses > 0) {
    std::printf(", %d busy processes throughout", setup.BusyProcesses);
  }
  std::printf("\n%s: load average %s before, %s after, %u cores\n", name, loadBefore.c_str(),
              LoadAverage().c_str(), std::thread::hardware_concurrency());
  std::printf("%s: DownloadToFile  %7.3f s  %6.0f MiB/s\n", name, oursMedian, mib / oursMedian);
  std::printf("%s: curl -o         %7.3f s  %6.0f MiB/s\n", name, curlMedian, mib / curlMedian);
  std::printf("%s: ratio %.2f (goal %.1f)\n", name, oursMedian / curlMedian, setup.Goal);
  return 0;
}

// Rounds from the environment variable named, or fallback.
inline int RoundsFrom(const char* variable, int fallback) {
  const char* value = std::getenv(variable);
  const int rounds = value ? std::atoi(value) : 0;
  return rounds > 0 ? rounds : fallback;
}

}  // namespace tarn::bench
