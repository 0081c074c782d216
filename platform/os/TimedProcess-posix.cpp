/*
 * Runs a program under a time limit and reports how it ended, with the tail of its standard error.
 * RunWithTimeLimit spawns the child in its own process group with a pipe as standard error, then
 * ReadErrors drains the pipe and WaitUntil polls for the exit status. Both work against the same
 * deadline, and a child still running at that point is killed with its group.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"
#include "platform/os/SpawnSetup.h"
#include "platform/os/TimedProcess.h"

extern char** environ;

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kKeptErrors = 4096;
constexpr auto kPollStep = std::chrono::milliseconds(5);
// A child whose status was taken by someone else passes for one that failed.
constexpr int kLostStatus = 255 << 8;

// Rounds up, so that 0.4 ms left gives 1 and poll does not spin on zero timeouts. A deadline
// already past gives 0, because poll would take a negative timeout as no limit.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// What the child writes on standard error, its end kept, until it closes
// the pipe or the deadline passes.
void ReadErrors(int fd, Clock::time_point deadline, std::string& kept) {
  char buffer[1024];
  for (;;) {
    pollfd wanted{fd, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    kept.append(buffer, static_cast<std::size_t>(got));
    // Only the newest bytes stay: 4000 kept plus 1000 read makes 5000, so the first 904 go.
    if (kept.size() > kKeptErrors) kept.erase(0, kept.size() - kKeptErrors);
  }
}

// The child's status once it ended before the deadline.
std::optional<int> WaitUntil(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // The status is checked before the clock, so a child that has already ended is reported even
    // if the deadline has passed.
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return kLostStatus;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollStep);
  }
}

}  // namespace

TProcessEnd RunWithTimeLimit(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int pipeEnds[2];
  // Close-on-exec keeps the pipe out of programs started elsewhere at the same time; a copy of the
  // writing end there would delay the end of data.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {TProcessEnd::Kind::NotStarted, errno, {}};
  TFileDescriptor reading(pipeEnds[0]);
  TFileDescriptor writing(pipeEnds[1]);

  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = [&] {
    // The child in a process group of its own, its output quiet but for
    // standard error, which comes back to us.
    TSpawnSetup setup(TSpawnSetup::Detach::OwnProcessGroup);
    setup.QuietStreams(writing.Get());
    return ::posix_spawn(&pid, program.c_str(), setup.Actions(), setup.Attributes(), args.data(),
                         environ);
  }();
  if (error != 0) return {TProcessEnd::Kind::NotStarted, error, {}};
  ::close(writing.Release());

  // Our own writing end had to be closed first, since read reports the end of data only when no
  // writer is left.
  TProcessEnd end;
  ReadErrors(reading.Get(), deadline, end.Errors);
  const auto status = WaitUntil(pid, deadline);
  // The negative pid addresses the whole group, so children that stayed in it end too. The
  // blocking wait then collects the killed child, and the errors read so far remain in the result.
  if (!status) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    end.Result = TProcessEnd::Kind::TimedOut;
    return end;
  }
  // A lost status takes the other branch and comes out as exit code 255.
  if (WIFSIGNALED(*status)) {
    end.Result = TProcessEnd::Kind::Signalled;
    end.Code = WTERMSIG(*status);
  } else {
    end.Result = TProcessEnd::Kind::Exited;
    end.Code = WEXITSTATUS(*status);
  }
  return end;
}

std::string SignalDescription(int signal) {
  // sigdescr_np gives null for a number that is no valid signal, and a string cannot be built from
  // null.
  const char* name = ::sigdescr_np(signal);
  return name != nullptr ? name : std::string();
}

}  // namespace tarn
