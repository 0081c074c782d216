// bench_publish DIR FILES MEBIBYTES: writes the game tree for the publish
// benchmark, the same tree the update-run benchmarks use.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/MixedTree.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_publish DIR FILES MEBIBYTES\n");
    return 2;
  }
  try {
    tarn::bench::WriteMixedTree(argv[1], std::strtoul(argv[2], nullptr, 10),
                                std::strtoul(argv[3], nullptr, 10) * 1024 * 1024);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_publish: %s\n", e.what());
    return 1;
  }
  return 0;
}
