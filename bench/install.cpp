// bench_install TREE SERVED PATHS ROUNDS: fresh installs into an empty game
// directory from SERVED (a published tree of TREE, served by nginx on
// 127.0.0.1): a whole update run against a shell loop with one curl and one
// bunzip2 per file of PATHS (relative paths with "/", without ".bz2"). Turn
// about, the page cache written back before each; every install must equal
// TREE. Prints the figures and the ratio.
// bench_install --generate DIR FILES MEBIBYTES: writes the game tree.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/MixedTree.h"
#include "bench/RunBench.h"
#include "tests/common/NginxServer.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarn;

constexpr double kGoal = 0.9;

// $1 the server's address, $2 the paths; run in the game directory.
constexpr const char* kShellLoop = R"(
while IFS= read -r p; do
  d=${p%/*}
  if [ "$d" != "$p" ] && [ ! -d "$d" ]; then mkdir -p "$d"; fi
  curl -sf -o "$p.bz2" "$1/$p.bz2" && bunzip2 -f "$p.bz2" || exit 1
done <"$2"
)";

void EmptyDirectory(const fs::path& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
  ::sync();
}

// Exactly the published files, nothing missing, changed or left over.
void VerifyInstall(const fs::path& tree, const fs::path& game, const char* who) {
  try {
    bench::TimeCommand({"diff", "-rq", tree.string(), game.string()});
  } catch (const std::exception&) {
    throw std::runtime_error(std::string(who) + " did not install the published tree");
  }
}

double TimeInstallingRun(THandover& handover, const std::string& url, long files) {
  bench::KeptValues window;
  const double seconds = bench::TimeRun(handover, window, url);
  if (window.Failed || window.Downloaded != files || window.Updated != 1 || !window.IdleShown) {
    throw std::runtime_error("the run fetched " + std::to_string(window.Downloaded) + " of " +
                             std::to_string(files) + " files" +
                             (window.Failed ? ", Update Failed" : ""));
  }
  return seconds;
}

long CountLines(const fs::path& path) {
  const std::string text = test::ReadFile(path);
  long lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

int Bench(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const fs::path tree = fs::absolute(argv[1]);
  const std::string paths = fs::absolute(argv[3]).string();
  const int rounds = std::atoi(argv[4]);
  const long files = CountLines(paths);
  THandover handover;
  test::NginxServer nginx(argv[2]);
  const std::string url = nginx.Url("/");
  const std::string base = nginx.Url("");
  test::TempDir scratch;
  const fs::path game = scratch / "game";
  fs::create_directories(game);
  // The launcher works in its own directory; so does the loop.
  fs::current_path(game);

  const std::string loadBefore = bench::LoadAverage();
  std::vector<double> ours, loop;
  const auto oursRound = [&] {
    EmptyDirectory(game);
    ours.push_back(TimeInstallingRun(handover, url, files));
    VerifyInstall(tree, game, "the update run");
  };
  const auto loopRound = [&] {
    EmptyDirectory(game);
    loop.push_back(bench::TimeCommand({"bash", "-c", kShellLoop, "loop", base, paths}));
    VerifyInstall(tree, game, "the shell loop");
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) oursRound();
    loopRound();
    if (round % 2 == 1) oursRound();
  }

  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  const double mebibytes = static_cast<double>(bytes) / (1024 * 1024);
  const double oursMedian = bench::Median(ours);
  const double loopMedian = bench::Median(loop);
  std::printf("install: %ld files, %.0f MiB, into an empty directory, median of %d rounds\n", files,
              mebibytes, rounds);
  std::printf("install: load average %s before, %s after, %u cores\n", loadBefore.c_str(),
              bench::LoadAverage().c_str(), std::thread::hardware_concurrency());
  std::printf("install: update run                      %7.3f s  %6.1f MiB/s\n", oursMedian,
              mebibytes / oursMedian);
  std::printf("install: loop of curl and bunzip2 a file  %7.3f s  %6.1f MiB/s\n", loopMedian,
              mebibytes / loopMedian);
  std::printf("install: ratio %.2f (goal %.1f)\n", oursMedian / loopMedian, kGoal);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::GenerateOrRun("bench_install", "TREE SERVED PATHS ROUNDS", argc, argv, Bench);
}
