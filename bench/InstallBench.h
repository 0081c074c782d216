#pragma once

// What the fresh-install benchmarks share: a published tree served by nginx
// on 127.0.0.1, optionally behind a relay that delays every packet, installed
// into an empty game directory by a whole update run and by the yardstick,
// "aria2c -j 8" fetching every .bz2 file followed by "xargs -P 2 bunzip2".
// Turn about, the page cache written back before each; every install must
// equal the tree. Prints the figures and the ratio.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/Relay.h"
#include "bench/RunBench.h"
#include "tests/common/NginxServer.h"
#include "tests/common/TempDir.h"

namespace tarn::bench {

// The yardstick's connections: as many downloads at once, one connection each.
inline constexpr int kYardstickConnections = 8;

struct InstallBenchSetup {
  const char* Name;  // what each line of output starts with
  double Goal;
  const char* Conditions;  // how the server is reached, for the first line
  // When set, bench/relay.py in front of nginx, delaying each direction.
  std::optional<std::string> RelayScript;
  int RelayDelayMilliseconds = 0;
  // When set, nginx answers at most this many requests of a client at once
  // (503 beyond), each taking the relay's round trip: nginx fetches the
  // files through the relay from an origin of its own, as a CDN's edge does,
  // so that a request counts for as long as it takes.
  int ConnectionsPerClient = 0;
  int YardstickConnections = kYardstickConnections;
};

// A port on 127.0.0.1 that was free a moment ago.
inline std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("no free port on 127.0.0.1");
  return ntohs(address.sin_port);
}

// nginx's configuration for a limit of requests per client in front of an
// origin reached through the relay at relayPort; the origin serves served on
// originPort.
inline test::NginxExtras LimitedEdge(int connections, std::uint16_t relayPort,
                                     std::uint16_t originPort, const std::string& served) {
  return {
      "  limit_conn_zone $binary_remote_addr zone=perclient:1m;\n"
      "  upstream origin { server 127.0.0.1:" +
          std::to_string(relayPort) +
          "; keepalive 16; }\n"
          "  server { listen 127.0.0.1:" +
          std::to_string(originPort) + "; root " + served + "; }\n",
      "    limit_conn perclient " + std::to_string(connections) +
          ";\n    limit_conn_status 503;\n"
          "    location / { proxy_pass http://origin; proxy_http_version 1.1;\n"
          "                 proxy_set_header Connection \"\"; }\n",
      "", false};
}

// $1 the aria2 input list, $2 the paths (without ".bz2"), $3 the downloads
// at once; run in the game directory. aria2c at its fastest for a fresh
// install: no resume files (each would cost two more fsyncs on its one
// thread) and no preallocation. -n spreads the files over both bunzip2
// processes; without it xargs would hand them all to one.
inline constexpr const char* kYardstick = R"(
aria2c -q -j "$3" -x 1 --dir=. --allow-overwrite=true --auto-file-renaming=false \
  --auto-save-interval=0 --file-allocation=none --summary-interval=0 -i "$1" &&
sed 's/$/.bz2/' "$2" | xargs -d '\n' -P 2 -n 50 bunzip2 -f
)";

inline void EmptyDirectory(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::filesystem::remove_all(entry.path());
  }
  ::sync();
}

// Exactly the published files, nothing missing, changed or left over.
inline void VerifyInstall(const std::filesystem::path& tree, const std::filesystem::path& game,
                          const char* who) {
  try {
    TimeCommand({"diff", "-rq", tree.string(), game.string()});
  } catch (const std::exception&) {
    throw std::runtime_error(std::string(who) + " did not install the published tree");
  }
}

inline double TimeInstallingRun(THandover& handover, const std::string& url, long files) {
  KeptValues window;
  const double seconds = TimeRun(handover, window, url);
  if (window.Failed || window.Downloaded != files || window.Updated != 1 || !window.IdleShown) {
    throw std::runtime_error("the run fetched " + std::to_string(window.Downloaded) + " of " +
                             std::to_string(files) + " files" +
                             (window.Failed ? ", Update Failed" : ""));
  }
  return seconds;
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  const std::string text = test::ReadFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// aria2's input list: each file's address, then where it goes.
inline std::string Aria2List(const std::string& base, const std::vector<std::string>& paths) {
  std::string list;
  for (const auto& path : paths) list += base + path + ".bz2\n  out=" + path + ".bz2\n";
  return list;
}

// argv: TREE SERVED PATHS ROUNDS, as bench_install documents them.
inline int InstallBench(const InstallBenchSetup& setup, char** argv) {
  namespace fs = std::filesystem;
  const fs::path tree = fs::absolute(argv[1]);
  const fs::path paths = fs::absolute(argv[3]);
  const int rounds = std::atoi(argv[4]);
  const std::vector<std::string> pathList = ReadLines(paths);
  const long files = static_cast<long>(pathList.size());
  THandover handover;
  std::unique_ptr<test::NginxServer> nginx;
  std::unique_ptr<TRelay> relay;
  std::string base;
  if (setup.ConnectionsPerClient > 0 && setup.RelayScript) {
    const std::uint16_t origin = FreeLoopbackPort();
    relay = std::make_unique<TRelay>(*setup.RelayScript, origin, setup.RelayDelayMilliseconds);
    nginx = std::make_unique<test::NginxServer>(
        argv[2], LimitedEdge(setup.ConnectionsPerClient, relay->Port(), origin,
                             fs::absolute(argv[2]).string()));
    base = nginx->Url("/");
  } else {
    nginx = std::make_unique<test::NginxServer>(argv[2]);
    if (setup.RelayScript) {
      relay =
          std::make_unique<TRelay>(*setup.RelayScript, nginx->Port(), setup.RelayDelayMilliseconds);
    }
    base = relay ? "http://127.0.0.1:" + std::to_string(relay->Port()) + "/" : nginx->Url("/");
  }
  test::TempDir scratch;
  const fs::path game = scratch / "game";
  fs::create_directories(game);
  test::WriteFile(scratch / "aria2.list", Aria2List(base, pathList));
  const std::string aria2List = (scratch / "aria2.list").string();
  // The launcher works in its own directory; so does the yardstick.
  const test::ScopedCurrentDir here(game);

  const std::string loadBefore = LoadAverage();
  std::vector<double> ours, yardstick;
  const auto oursRound = [&] {
    EmptyDirectory(game);
    ours.push_back(TimeInstallingRun(handover, base, files));
    VerifyInstall(tree, game, "the update run");
  };
  const auto yardstickRound = [&] {
    EmptyDirectory(game);
    yardstick.push_back(TimeCommand({"bash", "-c", kYardstick, "yardstick", aria2List,
                                     paths.string(), std::to_string(setup.YardstickConnections)}));
    VerifyInstall(tree, game, "aria2c and bunzip2");
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) oursRound();
    yardstickRound();
    if (round % 2 == 1) oursRound();
  }

  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  const double mebibytes = static_cast<double>(bytes) / (1024 * 1024);
  const double oursMedian = Median(ours);
  const double yardstickMedian = Median(yardstick);
  const char* name = setup.Name;
  std::printf("%s: %ld files, %.0f MiB, into an empty directory, %s, median of %d rounds\n", name,
              files, mebibytes, setup.Conditions, rounds);
  std::printf("%s: load average %s before, %s after, %u cores\n", name, loadBefore.c_str(),
              LoadAverage().c_str(), std::thread::hardware_concurrency());
  std::printf("%s: update run                                 %7.3f s  %6.1f MiB/s\n", name,
              oursMedian, mebibytes / oursMedian);
  std::printf("%s: aria2c -j %d -x 1, then xargs -P 2 bunzip2  %7.3f s  %6.1f MiB/s\n", name,
              setup.YardstickConnections, yardstickMedian, mebibytes / yardstickMedian);
  std::printf("%s: ratio %.2f (goal %.1f)\n", name, oursMedian / yardstickMedian, setup.Goal);
  return 0;
}

}  // namespace tarn::bench
