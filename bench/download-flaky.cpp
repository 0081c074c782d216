// One 256 MiB file from a server on 127.0.0.1 that ends every connection
// after 8 MiB of body and honours Range: DownloadToFile (resuming by itself)
// against a shell loop of resuming curls, "until curl -s -C - -o OUT URL".
// Also counts what the server sent for each: a resume that fetched bytes
// twice shows there.

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "bench/DownloadBench.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/TempDir.h"

namespace {

constexpr std::size_t kSize = 256u << 20;
constexpr std::size_t kBreakAfter = 8u << 20;
constexpr int kRounds = 3;
constexpr double kGoal = 1.1;
constexpr double kBytesGoal = 1.05;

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
  test::TempDir out;
  const std::string body = RandomBytes(kSize);
  test::HttpTestServer server;
  test::Reply reply = test::Reply::Faulty(test::Fault::kShortBody, body, kBreakAfter);
  reply.etag = "\"large-1\"";
  server.Set("/large.bin", std::move(reply));
  const std::string url = server.Url("/large.bin");
  const std::string curlOut = (out / "curl.bin").string();
  const bench::Job ours{url, out.SystemPath() + "ours.bin"};
  const std::string loop = "until curl -s -C - -o '" + curlOut + "' '" + url + "'; do :; done";

  std::vector<double> oursSeconds, curlSeconds;
  std::uint64_t oursBytes = 0, curlBytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::uint64_t before = server.BytesSent();
    oursSeconds.push_back(bench::TimeDownloads(handover, {ours}));
    oursBytes = server.BytesSent() - before;
    std::filesystem::remove(curlOut);
    before = server.BytesSent();
    curlSeconds.push_back(bench::TimeCommand({"sh", "-c", loop}));
    curlBytes = server.BytesSent() - before;
  }
  if (test::ReadFile(out / "ours.bin") != body || test::ReadFile(curlOut) != body) {
    std::fprintf(stderr, "download-flaky: a copy differs from the served file\n");
    return 1;
  }
  const double oursMedian = bench::Median(oursSeconds);
  const double curlMedian = bench::Median(curlSeconds);
  const double mib = static_cast<double>(kSize) / (1 << 20);
  const auto share = [](std::uint64_t bytes) { return static_cast<double>(bytes) / kSize; };
  std::printf("download-flaky: 256 MiB, every connection ended after 8 MiB, median of %d rounds\n",
              kRounds);
  std::printf(
      "download-flaky: DownloadToFile     %7.3f s  %6.0f MiB/s  sent %llu bytes (%.4f x "
      "the file, goal %.2f)\n",
      oursMedian, mib / oursMedian, static_cast<unsigned long long>(oursBytes), share(oursBytes),
      kBytesGoal);
  std::printf(
      "download-flaky: curl -C - loop     %7.3f s  %6.0f MiB/s  sent %llu bytes (%.4f x "
      "the file)\n",
      curlMedian, mib / curlMedian, static_cast<unsigned long long>(curlBytes), share(curlBytes));
  std::printf("download-flaky: ratio %.2f (goal %.1f)\n", oursMedian / curlMedian, kGoal);
  return 0;
}
