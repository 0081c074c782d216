// bench_extract SOURCE DEST: unpacks SOURCE into DEST with ExtractFile on a
// worker thread while this thread runs the Qt event loop that serves the
// progress channel, as the launcher does; prints "REPORTS SECONDS".
// bench_extract --generate MEBIBYTES FILE: writes text-like bytes that
// compress about as well as game data, the same on every machine.
#include <QCoreApplication>
#include <QEventLoop>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "bench/DownloadBench.h"
#include "platform/handover/Handover.h"
#include "platform/os/Errors.h"
#include "update/run/GFilesThread.h"

namespace {

// The window side: what the bars would be given, and how often (positions
// come coalesced, at the window's pace).
class BarReceiver : public tarn::ProgressReceiver {
 public:
  void SetStatus(const std::string&, const std::string&) override {}
  void SetFileMax(std::int32_t value) override { max_ = value; }
  void SetOverallMax(std::int32_t) override {}
  void SetFilePosition(std::int32_t value) override {
    position_ = value;
    ++reports;
  }
  void SetOverallPosition(std::int32_t) override {}
  void HideIdleControls() override {}
  void ShowIdleControls() override {}
  void NotifyUpdated() override {}

  long reports = 0;

 private:
  std::int32_t max_ = 0;
  std::int32_t position_ = 0;
};

int Generate(long mebibytes, const char* path) {
  static constexpr std::array<std::string_view, 16> kWords = {
      "model ",  "texture ", "level ", "sound ", "player ", "quest ", "item ", "map ",
      "shader ", "npc ",     "spawn ", "patch ", "dialog ", "skill ", "zone ", "\n"};
  std::mt19937 generator(7);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string line;
  const long total = mebibytes * 1024 * 1024;
  for (long written = 0; written < total; written += static_cast<long>(line.size())) {
    line.clear();
    while (line.size() < 4096) {
      line += kWords[generator() % kWords.size()];
      line += std::to_string(generator() % 1000);
      line += ' ';
    }
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  return out ? 0 : 1;
}

int Extract(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  tarn::THandover handover;
  BarReceiver bar;
  tarn::GFilesThread worker(handover, bar);
  QEventLoop loop;
  std::exception_ptr error;
  const auto start = std::chrono::steady_clock::now();
  std::thread thread([&] {
    try {
      worker.ExtractFile(argv[1], argv[2]);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  thread.join();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The last positions reach the bar a frame later.
  tarn::bench::DrainPosts(handover);
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_extract: %s\n", e.what());
    return 1;
  }
  std::printf("%ld %.3f\n", bar.reports, took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--generate") {
    return Generate(std::atol(argv[2]), argv[3]);
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_extract SOURCE DEST | --generate MEBIBYTES FILE\n");
    return 2;
  }
  return Extract(argc, argv);
}
