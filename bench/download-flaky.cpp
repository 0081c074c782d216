// One 256 MiB file from a server on 127.0.0.1 that ends every connection
// after 8 MiB of body and honours Range: DownloadToFile (resuming by itself)
// against a shell loop of resuming curls, "until curl -s -C - -o OUT URL".
// Also counts what the server sent for each: a resume that fetched bytes
// twice shows there. The server runs in a process of its own, as nginx does
// for the other download benchmarks: inside this one its copying would
// compete with the worker for the same cores.

#include <sys/wait.h>
#include <unistd.h>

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

void ReadExactly(int fd, void* data, std::size_t size) {
  if (::read(fd, data, size) != static_cast<ssize_t>(size)) throw std::runtime_error("pipe");
}

// The breaking server in a child process, asked over a pipe for its count of
// bytes sent; it ends when this object does.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& body) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      Serve(body, toChild[0], fromChild[1]);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ask_ = toChild[1];
    answer_ = fromChild[0];
    ReadExactly(answer_, &port_, sizeof port_);
  }
  ~ServerProcess() {
    ::close(ask_);
    ::close(answer_);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/large.bin"; }
  std::uint64_t BytesSent() const {
    const char ask = 'c';
    if (::write(ask_, &ask, 1) != 1) throw std::runtime_error("pipe");
    std::uint64_t bytes = 0;
    ReadExactly(answer_, &bytes, sizeof bytes);
    return bytes;
  }

 private:
  static void Serve(const std::string& body, int asks, int answers) {
    tarn::test::HttpTestServer server;
    tarn::test::Reply reply =
        tarn::test::Reply::Faulty(tarn::test::Fault::kShortBody, body, kBreakAfter);
    reply.etag = "\"large-1\"";
    server.Set("/large.bin", std::move(reply));
    const std::uint16_t port = server.Port();
    if (::write(answers, &port, sizeof port) != sizeof port) return;
    char ask = 0;
    while (::read(asks, &ask, 1) == 1) {
      const std::uint64_t bytes = server.BytesSent();
      if (::write(answers, &bytes, sizeof bytes) != sizeof bytes) return;
    }
  }

  pid_t pid_ = -1;
  int ask_ = -1;
  int answer_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace tarn;
  const std::string body = RandomBytes(kSize);
  ServerProcess server(body);  // before any thread of this process starts
  QCoreApplication application(argc, argv);
  THandover handover;
  test::TempDir out;
  const std::string url = server.Url();
  const std::string curlOut = (out / "curl.bin").string();
  const bench::Job ours{url, out.SystemPath() + "ours.bin"};
  const std::string loop = "until curl -s -C - -o '" + curlOut + "' '" + url + "'; do :; done";

  std::vector<double> oursSeconds, quietSeconds, curlSeconds;
  std::uint64_t oursBytes = 0, curlBytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::uint64_t before = server.BytesSent();
    oursSeconds.push_back(bench::TimeDownloads(handover, {ours}));
    oursBytes = server.BytesSent() - before;
    quietSeconds.push_back(bench::TimeDownloads(handover, {ours}, false));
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
  const double quietMedian = bench::Median(quietSeconds);
  const double curlMedian = bench::Median(curlSeconds);
  const double mib = static_cast<double>(kSize) / (1 << 20);
  const auto share = [](std::uint64_t bytes) { return static_cast<double>(bytes) / kSize; };
  std::printf("download-flaky: 256 MiB, every connection ended after 8 MiB, median of %d rounds\n",
              kRounds);
  std::printf(
      "download-flaky: DownloadToFile               %7.3f s  %6.0f MiB/s  server sent "
      "%.4f x the file (goal %.2f)\n",
      oursMedian, mib / oursMedian, share(oursBytes), kBytesGoal);
  std::printf("download-flaky: DownloadToFile, no reports   %7.3f s  %6.0f MiB/s\n", quietMedian,
              mib / quietMedian);
  std::printf(
      "download-flaky: curl -C - loop               %7.3f s  %6.0f MiB/s  server sent "
      "%.4f x the file\n",
      curlMedian, mib / curlMedian, share(curlBytes));
  std::printf("download-flaky: ratio %.2f (goal %.1f)\n", oursMedian / curlMedian, kGoal);
  return 0;
}
