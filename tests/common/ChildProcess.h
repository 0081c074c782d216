#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarn::test {

// Where a started program's standard output and error go: descriptors of the
// test's (-1: the test's own).
struct StandardStreams {
  int out = -1;
  int err = -1;
};

// A program started for a test, without a shell. Killed and reaped when the
// object goes, if it still runs.
class ChildProcess {
 public:
  // extraEnvironment entries ("NAME=value") are added to, or replace, this
  // process's environment; an entry "NAME" alone removes it.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
               const std::vector<std::string>& extraEnvironment = {}, StandardStreams streams = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status (128 + signal for a killed one), or nothing on time-out.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a program to its end and returns what it printed on standard output.
std::string CaptureOutput(const std::vector<std::string>& argv, int* exitStatus = nullptr);

}  // namespace tarn::test
