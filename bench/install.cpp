// bench_install TREE SERVED PATHS ROUNDS: fresh installs into an empty game
// directory from SERVED (a published tree of TREE, served by nginx on
// 127.0.0.1): a whole update run against "aria2c -j 8" fetching every .bz2
// file of PATHS (relative paths with "/", without ".bz2") followed by
// "xargs -P 2 bunzip2". Prints the figures and the ratio.
// bench_install --generate DIR FILES MEBIBYTES: writes the game tree.
#include <QCoreApplication>

#include "bench/InstallBench.h"
#include "bench/MixedTree.h"

int main(int argc, char** argv) {
  using namespace tarn;
  return bench::GenerateOrRun(
      "bench_install", "TREE SERVED PATHS ROUNDS", argc, argv, [](int count, char** args) {
        QCoreApplication application(count, args);
        return bench::InstallBench({"install", 0.8, "nginx on 127.0.0.1", std::nullopt}, args);
      });
}
