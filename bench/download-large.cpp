// One 256 MiB file from nginx on 127.0.0.1: DownloadToFile (a report to the
// window thread every 1024 bytes) against "curl -o" of the same file.

#include "bench/LargeDownloadBench.h"

int main(int argc, char** argv) {
  using namespace tarn::bench;
  return LargeDownloadBench({"download-large", 2.0, RoundsFrom("DOWNLOAD_LARGE_ROUNDS", 5)}, argc,
                            argv);
}
