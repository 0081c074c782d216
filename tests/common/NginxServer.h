#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/common/TempDir.h"

namespace tarn::test {

// A private nginx serving one directory on 127.0.0.1: its own prefix, config,
// pid file and logs in a temporary directory, a free port, one foreground
// process that the object starts and stops, and that ends with the thread
// that started it should the test die first. Throws when nginx cannot start.
class NginxServer {
 public:
  explicit NginxServer(const std::filesystem::path& root);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by path (which starts with "/").
  std::string Url(std::string_view path) const;

 private:
  bool TryStart(const std::filesystem::path& root);
  void WriteConfig(const std::filesystem::path& root) const;
  bool WaitUntilListening();
  void Stop();

  TempDir prefix_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tarn::test
