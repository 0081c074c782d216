// bench_md5 FILE: prints the file's digest as DigestFile computes it, in the
// form "DIGEST SECONDS", so that bench/md5.sh can time it beside other tools.
#include "support/Md5.h"

#include <chrono>
#include <cstdio>

#include "platform/os/Errors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_md5 FILE\n");
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    const std::string digest = tarn::DigestToHex(tarn::DigestFile(argv[1]));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s %.3f\n", digest.c_str(), took.count());
  } catch (const tarn::Exception& error) {
    std::fprintf(stderr, "bench_md5: %s\n", error.what());
    return 1;
  }
  return 0;
}
