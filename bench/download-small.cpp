// 2,000 files of 4 KiB from nginx on 127.0.0.1: DownloadToFile once per file
// (each with its own root handle, as the run does) against one curl process
// fetching them all over its kept-alive connection.

#include <QCoreApplication>
#include <cstdio>
#include <random>

#include "bench/DownloadBench.h"
#include "tests/common/NginxServer.h"
#include "tests/common/TempDir.h"

namespace {

// Serves generated files from one directory and has both sides fetch them into directories of
// their own, taking turns within each round. The job list and curl's config are filled in the same
// loop, so they name the same URLs in the same order. Figures are printed only after both sets of
// copies match the served files.
constexpr int kFiles = 2000;
constexpr std::size_t kFileSize = 4096;
constexpr int kRounds = 5;
constexpr double kGoal = 1.5;

// Adding 10000 keeps the names equally long: index 0 gives f10000.bin, index 1999 gives
// f11999.bin.
std::string FileName(int index) {
  std::string name = std::to_string(10000 + index);
  return name.insert(0, 1, 'f').append(".bin");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarn;
  QCoreApplication application(argc, argv);
  THandover handover;
  test::TempDir served, ours, theirs;
  test::NginxServer nginx(served.Path());
  // The fixed seed makes the contents the same on every run.
  std::mt19937 generator(7);
  std::vector<bench::Job> jobs;
  std::string curlConfig;
  for (int i = 0; i < kFiles; ++i) {
    std::string content(kFileSize, '\0');
    for (char& c : content) c = static_cast<char>(generator());
    test::WriteFile(served / ("files/" + FileName(i)), content);
    const std::string url = nginx.Url("/files/" + FileName(i));
    jobs.push_back({url, ours.SystemPath() + FileName(i)});
    // curl pairs the outputs with the urls by position, so each url needs its output line.
    curlConfig.append("url = \"").append(url).append("\"\n");
    curlConfig.append("output = \"").append((theirs / FileName(i)).string()).append("\"\n");
  }
  test::WriteFile(theirs / "list.cfg", curlConfig);
  const std::string listPath = (theirs / "list.cfg").string();

  std::vector<double> oursSeconds, curlSeconds;
  // Every round reuses the same target paths, so the comparison afterwards sees only what the last
  // round left.
  for (int round = 0; round < kRounds; ++round) {
    oursSeconds.push_back(bench::TimeDownloads(handover, jobs));
    curlSeconds.push_back(bench::TimeCommand({"curl", "-s", "-K", listPath}));
  }
  for (int i = 0; i < kFiles; ++i) {
    const std::string original = test::ReadFile(served / ("files/" + FileName(i)));
    if (test::ReadFile(ours / FileName(i)) != original ||
        test::ReadFile(theirs / FileName(i)) != original) {
      std::fprintf(stderr, "download-small: %s differs from the served file\n",
                   FileName(i).c_str());
      return 1;
    }
  }
  const double oursMedian = bench::Median(oursSeconds);
  const double curlMedian = bench::Median(curlSeconds);
  std::printf("download-small: %d files of 4 KiB from nginx on 127.0.0.1, median of %d rounds\n",
              kFiles, kRounds);
  std::printf("download-small: DownloadToFile per file  %7.3f s  %6.0f files/s\n", oursMedian,
              kFiles / oursMedian);
  std::printf("download-small: one curl -K, kept alive  %7.3f s  %6.0f files/s\n", curlMedian,
              kFiles / curlMedian);
  // Times of 3.0 s against 2.0 s give 1.50. The goal is only printed: missing it does not change
  // the exit code.
  std::printf("download-small: ratio %.2f (goal %.1f)\n", oursMedian / curlMedian, kGoal);
  return 0;
}
