/*
 * Starts programs with posix_spawn and collects their exit status with waitpid. Spawn does the
 * starting for both ChildProcess, which is polled with a time-out, and CaptureOutput, which reads
 * a pipe to its end. ChildProcess keeps the status once the program is reaped, and from then on
 * neither waits for the pid nor signals it.
 */
#include "tests/common/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarn::test {
namespace {

// Keyed by name with the whole "NAME=value" as the value, so a later entry replaces an earlier one
// of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    entries[entry.substr(0, entry.find('='))] = entry;
  }
  for (const auto& entry : extra) {
    if (entry.find('=') == std::string::npos) {
      entries.erase(entry);
    } else {
      entries[entry.substr(0, entry.find('='))] = entry;
    }
  }
  std::vector<std::string> merged;
  merged.reserve(entries.size());
  for (auto& [name, entry] : entries) merged.push_back(entry);
  return merged;
}

// The pointers lead into the strings' own buffers: the vector must outlive them and stay
// unchanged. The null at the end is how posix_spawn finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A program ended by SIGKILL (9) gives 137.
int DecodeStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
            const std::vector<std::string>& extraEnvironment, StandardStreams streams) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(extraEnvironment);
  auto argp = Pointers(args);
  auto envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  if (streams.out >= 0) posix_spawn_file_actions_adddup2(&actions, streams.out, STDOUT_FILENO);
  if (streams.err >= 0) posix_spawn_file_actions_adddup2(&actions, streams.err, STDERR_FILENO);
  pid_t pid = -1;
  // The path is used as given, with no search through PATH. Errors come back as the result, not in
  // errno.
  const int error = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& workingDir,
                           const std::vector<std::string>& extraEnvironment,
                           StandardStreams streams)
    : pid_(Spawn(argv, workingDir, extraEnvironment, streams)) {}

ChildProcess::~ChildProcess() {
  // Without a known status the program may still run or be unreaped; the wait after the kill keeps
  // it from staying a zombie.
  if (!status_) {
    Kill();
    WaitFor(std::chrono::seconds(10));
  }
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int raw = 0;
    // Polled before the clock is looked at, so even a time-out of zero notices a program that has
    // ended.
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = DecodeStatus(raw);
    } else if (std::chrono::steady_clock::now() > deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return status_;
}

void ChildProcess::Kill() {
  // A reaped pid may already belong to another process.
  if (!status_) ::kill(pid_, SIGKILL);
}

std::string CaptureOutput(const std::vector<std::string>& argv, int* exitStatus) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
  // output stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = Spawn(argv, {}, {}, {fds[1], -1});
  ::close(fds[1]);
  std::string output;
  char buffer[4096];
  // Read to the end before waiting: a child facing a full pipe would block and never exit. The end
  // comes when the last copy of the write end is closed.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  if (exitStatus != nullptr) *exitStatus = DecodeStatus(raw);
  return output;
}

}  // namespace tarn::test
