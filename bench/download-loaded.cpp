// download-large on a loaded machine: two processes spin on the cores for the
// whole run, while DownloadToFile and curl take their turns alike. The
// download's two threads must not fall much further behind curl's one.

#include "bench/LargeDownloadBench.h"

int main(int argc, char** argv) {
  using namespace tarn::bench;
  return LargeDownloadBench({"download-loaded", 1.3, RoundsFrom("DOWNLOAD_LOADED_ROUNDS", 5), 2},
                            argc, argv);
}
