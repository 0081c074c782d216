#pragma once

// Running a program to its end within a time limit, for a check that must
// never hold the caller longer than that.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarn {

// How the program ended.
struct TProcessEnd {
  enum class Kind { Exited, Signalled, TimedOut, NotStarted };
  Kind Result = Kind::NotStarted;
  int Code = 0;        // the exit status, the signal, or the errno of the failed start
  std::string Errors;  // the end of what it wrote on standard error (a few KiB at most)
};

// Starts program with arguments in the current directory, its standard
// input and output on /dev/null, and waits for its end. A program still
// running after limit is killed, with every process it started in its own
// process group (its job object on Windows), and counts as timed out.
TProcessEnd RunWithTimeLimit(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit);

// The system's name for a signal; empty for one it does not know, and on
// systems whose programs end by no signals.
std::string SignalDescription(int signal);

// "exit status 3", "ended by signal 11 (Segmentation fault)", "no answer
// within 10 s", "cannot be started: Exec format error".
std::string DescribeEnd(const TProcessEnd& end, std::chrono::milliseconds limit);

}  // namespace tarn
