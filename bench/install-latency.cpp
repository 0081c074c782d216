// bench_install-latency TREE SERVED PATHS ROUNDS RELAY: as bench_install, but
// both installs reach nginx through RELAY (bench/relay.py), which holds every
// chunk 25 ms in each direction: a 50 ms round trip, as to a distant server.
// A second figure limits nginx to 2 requests per client at once, answering
// 503 over it, as busy servers and CDNs do (nginx then fetches each file
// through the relay from an origin of its own, so that a request counts for
// its whole round trip): the yardstick keeps to two downloads at once, while
// the run finds the limit by itself.
// bench_install-latency --generate-small DIR FILES MIN_KIB MAX_KIB: writes a
// tree of small files.
#include <QCoreApplication>

#include "bench/InstallBench.h"
#include "bench/MixedTree.h"

namespace {

constexpr int kDelayEachWay = 25;  // milliseconds
constexpr int kLimitedConnections = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace tarn;
  return bench::GenerateOrRun(
      "bench_install-latency", "TREE SERVED PATHS ROUNDS RELAY", argc, argv,
      [](int count, char** args) {
        QCoreApplication application(count, args);
        const std::string relay = args[5];
        const int open = bench::InstallBench(
            {"install-latency", 1.0, "nginx on 127.0.0.1 behind a relay adding 25 ms each way",
             relay, kDelayEachWay},
            args);
        if (open != 0) return open;
        return bench::InstallBench(
            {"install-latency-limited", 1.2,
             "nginx on 127.0.0.1 allowing 2 requests per client at once, its origin behind a "
             "relay adding 25 ms each way",
             relay, kDelayEachWay, kLimitedConnections, kLimitedConnections},
            args);
      },
      5);
}
