// bench_install-latency TREE SERVED PATHS ROUNDS RELAY: as bench_install, but
// both installs reach nginx through RELAY (bench/relay.py), which holds every
// chunk 25 ms in each direction: a 50 ms round trip, as to a distant server.
// bench_install-latency --generate-small DIR FILES MIN_KIB MAX_KIB: writes a
// tree of small files.
#include <QCoreApplication>

#include "bench/InstallBench.h"
#include "bench/MixedTree.h"

namespace {

constexpr int kDelayEachWay = 25;  // milliseconds

}  // namespace

int main(int argc, char** argv) {
  using namespace tarn;
  return bench::GenerateOrRun(
      "bench_install-latency", "TREE SERVED PATHS ROUNDS RELAY", argc, argv,
      [](int count, char** args) {
        QCoreApplication application(count, args);
        return bench::InstallBench(
            {"install-latency", 1.0, "nginx on 127.0.0.1 behind a relay adding 25 ms each way",
             std::string(args[5]), kDelayEachWay},
            args);
      },
      5);
}
