// bench_delta-apply OLD PATCH NEW_MD5 OUT: applies a patch as the launcher
// does (the old file mapped as the reference, the new one made in a hidden
// temporary beside OUT, digested, verified, renamed into place) and prints
// "SECONDS IDLE_KIB PEAK_KIB": the wall time, and the peak resident memory
// before and after.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "update/delta/ApplyPatch.h"

namespace {

long PeakResidentKiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_delta-apply OLD PATCH NEW_MD5 OUT\n");
    return 2;
  }
  const long idle = PeakResidentKiB();
  try {
    const auto start = std::chrono::steady_clock::now();
    tarn::ApplyPatchChecked(argv[2], argv[1], argv[4], {}, {argv[3], {}, 0}, nullptr)->Commit();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %ld %ld\n", took.count(), idle, PeakResidentKiB());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_delta-apply: %s\n", e.what());
    return 1;
  }
  return 0;
}
