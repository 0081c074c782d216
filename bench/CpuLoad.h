#pragma once

// Processes that keep cores busy while a benchmark runs, as other programs do
// on a player's machine. Each is a shell spinning in an empty loop; they end
// with this object, and with this process should it die first.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace tarn::bench {

class TCpuLoad {
 public:
  explicit TCpuLoad(int processes) {
    const pid_t parent = ::getpid();
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = ::fork();
      if (pid < 0) {
        Stop();
        throw std::runtime_error("cannot start a busy process");
      }
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == parent) {
          ::execlp("sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        }
        ::_exit(127);
      }
      pids_.push_back(pid);
    }
  }
  ~TCpuLoad() { Stop(); }
  TCpuLoad(const TCpuLoad&) = delete;
  TCpuLoad& operator=(const TCpuLoad&) = delete;

 private:
  void Stop() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pids_.clear();
  }

  std::vector<pid_t> pids_;
};

}  // namespace tarn::bench
