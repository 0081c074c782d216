#pragma once

// bench/relay.py run beside a benchmark: a TCP relay on 127.0.0.1 that delays
// every chunk in each direction. The relay ends when this object closes its
// standard input, and with this process should it die first.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn::bench {

class TRelay {
 public:
  TRelay(const std::string& script, std::uint16_t targetPort, int delayMilliseconds) {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the relay");
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      throw std::runtime_error("no pipe for the relay");
    }
    std::vector<std::string> args = {"python3", script, std::to_string(targetPort),
                                     std::to_string(delayMilliseconds)};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() == parent && ::dup2(input[0], STDIN_FILENO) >= 0 &&
          ::dup2(output[1], STDOUT_FILENO) >= 0) {
        ::execvp(argv[0], argv.data());
      }
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    stdin_ = input[1];
    if (pid_ < 0) {
      ::close(output[0]);
      throw std::runtime_error("cannot run the relay");
    }
    port_ = ReadPort(output[0]);
    ::close(output[0]);
    if (port_ == 0) {
      Stop();
      throw std::runtime_error("the relay did not start");
    }
  }
  ~TRelay() { Stop(); }
  TRelay(const TRelay&) = delete;
  TRelay& operator=(const TRelay&) = delete;

  std::uint16_t Port() const { return port_; }

 private:
  // The first line the relay prints; 0 when it ended without one.
  static std::uint16_t ReadPort(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < 8) {
      const ssize_t got = ::read(fd, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      line += c;
    }
    return static_cast<std::uint16_t>(std::strtoul(line.c_str(), nullptr, 10));
  }

  void Stop() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
    if (pid_ <= 0) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace tarn::bench
