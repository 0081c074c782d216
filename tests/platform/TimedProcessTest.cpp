/*
 * Runs small shell scripts through RunWithTimeLimit and checks the reported end: a normal exit, a
 * signal, a failed start or a passed limit. Each script is written to a temporary directory and
 * made executable first. DescribeEnd then turns the same result into the words a reader sees.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/os/TimedProcess.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = TProcessEnd::Kind;

fs::path Script(const test::TempDir& dir, const std::string& name, const std::string& body) {
  fs::path path = dir / name;
  test::WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// The meaning of code depends on kind: the exit status, the signal number, or the errno of a
// failed start.
struct EndCase {
  const char* name;
  std::string body;  // empty: not a script at all
  bool executable;
  Kind kind;
  int code;
  const char* described;
  const char* errors;
};

// The second row echoes its first argument, so its error text also proves that --check reached the
// program.
const EndCase kEnds[] = {
    {"passes", "exit 0\n", true, Kind::Exited, 0, "exit status 0", ""},
    {"fails with words", "echo \"$1 failed\" >&2\nexit 3\n", true, Kind::Exited, 3, "exit status 3",
     "--check failed\n"},
    {"crashes", "kill -SEGV $$\n", true, Kind::Signalled, SIGSEGV,
     "ended by signal 11 (Segmentation fault)", ""},
    {"not a program", "", true, Kind::NotStarted, ENOEXEC, "cannot be started: Exec format error",
     ""},
    {"not executable", "exit 0\n", false, Kind::NotStarted, EACCES,
     "cannot be started: Permission denied", ""},
};

TEST(TimedProcess, TellsHowTheProgramEnded) {
  for (const auto& c : kEnds) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    fs::path program = dir / "program";
    if (c.body.empty()) {
      // Executable, but with neither a #! line nor a known binary format, so the start fails with
      // ENOEXEC.
      test::WriteFile(program, "\x01\x02 not a program");
      fs::permissions(program, fs::perms::owner_all);
    } else {
      program = Script(dir, "program", c.body);
    }
    // Every execute bit is taken away, so the start is refused with EACCES even when the tests run
    // as root.
    if (!c.executable) fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
    const TProcessEnd end = RunWithTimeLimit(program, {"--check"}, 60s);
    EXPECT_EQ(end.Result, c.kind);
    EXPECT_EQ(end.Code, c.code);
    EXPECT_EQ(end.Errors, c.errors);
    EXPECT_EQ(DescribeEnd(end, 60s), c.described);
  }
}

// Reads the first three fields of the process's stat entry: its number, its name in brackets and
// its state. A missing entry makes the reading fail, which counts as gone. Splitting at spaces
// suits a name without any, such as (sleep).
bool Gone(pid_t pid) {
  // A killed process that nobody has reaped yet is a zombie: gone too.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  return !(stat >> pidText >> name >> state) || state == "Z";
}

// A program still running at the limit is killed with what it started.
TEST(TimedProcess, AProgramPastItsLimitIsKilledWithItsChildren) {
  test::TempDir dir;
  // The script leaves a sleep running in the background, writes down its process number and then
  // loops for good.
  const fs::path program = Script(
      dir, "hangs",
      "sleep 600 &\necho $! > \"" + (dir / "child").string() + "\"\nwhile :; do sleep 1; done\n");
  // Three seconds also give the script time to write the child's number, which the checks below
  // need.
  const TProcessEnd end = RunWithTimeLimit(program, {}, 3s);
  EXPECT_EQ(end.Result, Kind::TimedOut);
  // The time in the text comes from the argument and not from the run, hence 10 s after a limit of
  // 3 s.
  EXPECT_EQ(DescribeEnd(end, 10s), "no answer within 10 s");
  ASSERT_TRUE(fs::exists(dir / "child"));
  const pid_t child = std::stoi(test::ReadFile(dir / "child"));
  // A kill takes effect a little later, so the child's end is waited for instead of checked once.
  EXPECT_TRUE(test::WaitUntil([&] { return Gone(child); }));
}

}  // namespace
}  // namespace tarn
