// bench_delta-size, the delta benchmarks' helper:
//   synth DIR MEBIBYTES PERCENT   writes DIR/old and DIR/new (see DeltaPair.h)
//   make OLD NEW PATCH [LEVEL [KIND]]  makes a patch as the publisher does
//                                 (or of one KIND: reference, difference or
//                                 copies)
//                                 and prints its size and the seconds it took
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "bench/DeltaPair.h"
#include "update/delta/make/PatchMaker.h"

namespace {

int Synth(char** argv) {
  tarn::bench::WriteDeltaPair(argv[2], std::strtoul(argv[3], nullptr, 10) * 1024 * 1024,
                              std::strtod(argv[4], nullptr) / 100);
  return 0;
}

int Make(int argc, char** argv) {
  tarn::PatchOptions options;
  if (argc >= 6) options.Level = std::atoi(argv[5]);
  if (argc == 7) {
    const std::string_view kind = argv[6];
    using Kind = tarn::PatchOptions::Kind;
    if (kind == "reference") {
      options.Segments = Kind::kReference;
    } else if (kind == "difference") {
      options.Segments = Kind::kDifference;
    } else if (kind == "copies") {
      options.Segments = Kind::kCopies;
    } else {
      throw std::invalid_argument("a patch is of kind reference, difference or copies");
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t size = tarn::MakePatchFile(argv[2], argv[3], argv[4], options);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%llu %.2f\n", static_cast<unsigned long long>(size), took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "synth" && argc == 5) return Synth(argv);
    if (command == "make" && argc >= 5 && argc <= 7) return Make(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_delta-size: %s\n", e.what());
    return 1;
  }
  std::fprintf(
      stderr,
      "usage: bench_delta-size synth DIR MEBIBYTES PERCENT\n"
      "       bench_delta-size make OLD NEW PATCH [LEVEL [reference|difference|copies]]\n");
  return 2;
}
