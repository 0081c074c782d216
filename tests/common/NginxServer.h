#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/common/TempDir.h"

namespace tarn::test {

// What a server adds to the plain configuration: directives for the http
// and the server block, e.g. a connection limit per client.
struct NginxExtras {
  std::string http;
  std::string server;
  std::string listen;      // parameters of the listen directive, e.g. "sndbuf=4k"
  bool accessLog = false;  // every request logged, read back with AccessLog()
};

// A private nginx serving one directory on 127.0.0.1: its own prefix, config,
// pid file and logs in a temporary directory, a free port, one foreground
// process that the object starts and stops, and that ends with the thread
// that started it should the test die first. Throws when nginx cannot start.
class NginxServer {
 public:
  explicit NginxServer(const std::filesystem::path& root, NginxExtras extras = {});
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by path (which starts with "/").
  std::string Url(std::string_view path) const;
  // The access log so far ("" unless asked for): one line per request,
  // "STATUS TARGET".
  std::string AccessLog() const;

 private:
  bool TryStart(const std::filesystem::path& root);
  void WriteConfig(const std::filesystem::path& root) const;
  bool WaitUntilListening();
  void Stop();

  TempDir prefix_;
  NginxExtras extras_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tarn::test
