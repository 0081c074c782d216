// One 256 MiB file from nginx on 127.0.0.1: DownloadToFile (a report to the
// window thread every 1024 bytes) against "curl -o" of the same file.

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <random>

#include "bench/DownloadBench.h"
#include "tests/common/NginxServer.h"
#include "tests/common/TempDir.h"

namespace {

constexpr std::size_t kSize = 256u << 20;
constexpr int kRounds = 5;
constexpr double kGoal = 2.0;

std::string RandomBytes(std::size_t size) {
  std::mt19937_64 generator(42);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = generator();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarn;
  QCoreApplication application(argc, argv);
  THandover handover;
  test::TempDir served, out;
  const std::string body = RandomBytes(kSize);
  test::WriteFile(served / "large.bin", body);
  test::NginxServer nginx(served.Path());
  const std::string url = nginx.Url("/large.bin");
  const std::string curlOut = (out / "curl.bin").string();
  const bench::Job ours{url, out.SystemPath() + "ours.bin"};

  std::vector<double> oursSeconds, curlSeconds;
  for (int round = 0; round < kRounds; ++round) {
    oursSeconds.push_back(bench::TimeDownloads(handover, {ours}));
    curlSeconds.push_back(bench::TimeCommand({"curl", "-s", "-o", curlOut, url}));
  }
  if (test::ReadFile(out / "ours.bin") != body || test::ReadFile(curlOut) != body) {
    std::fprintf(stderr, "download-large: a copy differs from the served file\n");
    return 1;
  }
  const double oursMedian = bench::Median(oursSeconds);
  const double curlMedian = bench::Median(curlSeconds);
  const double mib = static_cast<double>(kSize) / (1 << 20);
  std::printf("download-large: 256 MiB from nginx on 127.0.0.1, median of %d rounds\n", kRounds);
  std::printf("download-large: DownloadToFile  %7.3f s  %6.0f MiB/s\n", oursMedian,
              mib / oursMedian);
  std::printf("download-large: curl -o         %7.3f s  %6.0f MiB/s\n", curlMedian,
              mib / curlMedian);
  std::printf("download-large: ratio %.2f (goal %.1f)\n", oursMedian / curlMedian, kGoal);
  return 0;
}
