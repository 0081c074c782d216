// bench_check GAME SERVED SUMS ROUNDS: whole update runs over GAME, which is
// up to date with the patch list in SERVED (served by nginx on 127.0.0.1), so
// that a run only checks, against "md5sum -c --quiet SUMS" over the same
// files; warm cache, turn about, medians. Prints the figures and the ratio.
// bench_check --generate DIR FILES MEBIBYTES: writes the game tree.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/MixedTree.h"
#include "bench/RunBench.h"
#include "tests/common/NginxServer.h"

namespace {

namespace fs = std::filesystem;
using namespace tarn;

constexpr double kGoal = 0.65;

struct Tree {
  long files = 0;
  std::uintmax_t bytes = 0;
};

Tree Measure(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++tree.files;
    tree.bytes += entry.file_size();
  }
  return tree;
}

// A run over an up-to-date tree must look at every file, fetch nothing and
// end as a clean run does.
void Verify(const bench::KeptValues& window, const Tree& tree) {
  if (window.Failed || window.Downloaded != 0 || window.Updated != 0) {
    throw std::runtime_error("the run did not only check: " + std::to_string(window.Downloaded) +
                             " downloads" + (window.Failed ? ", Update Failed" : ""));
  }
  if (window.Checked != tree.files || !window.IdleShown || !window.Status.empty()) {
    throw std::runtime_error("the run checked " + std::to_string(window.Checked) + " of " +
                             std::to_string(tree.files) + " files");
  }
}

double TimeCheckingRun(THandover& handover, const std::string& url, const Tree& tree) {
  bench::KeptValues window;
  const double seconds = bench::TimeRun(handover, window, url);
  Verify(window, tree);
  return seconds;
}

int Bench(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const fs::path game = fs::absolute(argv[1]);
  const std::string sums = fs::absolute(argv[3]).string();
  const int rounds = std::atoi(argv[4]);
  const Tree tree = Measure(game);
  THandover handover;
  test::NginxServer nginx(argv[2]);
  const std::string url = nginx.Url("/");
  // The launcher works in its own directory; so do the run and md5sum -c.
  fs::current_path(game);

  // One untimed round of each fills the cache and proves both agree.
  TimeCheckingRun(handover, url, tree);
  bench::TimeCommand({"md5sum", "-c", "--quiet", sums});
  const std::string loadBefore = bench::LoadAverage();
  std::vector<double> ours, md5sum;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) ours.push_back(TimeCheckingRun(handover, url, tree));
    md5sum.push_back(bench::TimeCommand({"md5sum", "-c", "--quiet", sums}));
    if (round % 2 == 1) ours.push_back(TimeCheckingRun(handover, url, tree));
  }

  const double oursMedian = bench::Median(ours);
  const double md5sumMedian = bench::Median(md5sum);
  const double mebibytes = static_cast<double>(tree.bytes) / (1024 * 1024);
  std::printf("check: %ld files, %.0f MiB, up to date, warm cache, median of %d rounds\n",
              tree.files, mebibytes, rounds);
  std::printf("check: load average %s before, %s after, %u cores\n", loadBefore.c_str(),
              bench::LoadAverage().c_str(), std::thread::hardware_concurrency());
  std::printf("check: update run, nothing fetched  %7.3f s  %6.0f MiB/s\n", oursMedian,
              mebibytes / oursMedian);
  std::printf("check: md5sum -c                    %7.3f s  %6.0f MiB/s\n", md5sumMedian,
              mebibytes / md5sumMedian);
  std::printf("check: ratio %.2f (goal %.2f)\n", oursMedian / md5sumMedian, kGoal);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::GenerateOrRun("bench_check", "GAME SERVED SUMS ROUNDS", argc, argv, Bench);
}
