/*
 * Starts programs with posix_spawn and collects each one in the background. Both public starters
 * build an argv and pass it to Spawn, which throws if the start fails and otherwise gives the pid
 * to ReapWhenDone before returning it. The interpreter's path is shared by the whole process, and
 * replacing it affects later starts only.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/os/CommandInterpreter.h"
#include "platform/os/Errors.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/SpawnSetup.h"

extern char** environ;

namespace tarn {
namespace {

std::filesystem::path gInterpreter = "/proc/self/exe";

// One detached thread per child blocks in waitpid and drops the status. An interrupted wait is
// repeated, since giving up there would leave a zombie.
void ReapWhenDone(pid_t pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child is collected when the launcher ends.
  }
}

pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& argv,
            bool ownSession) {
  // These pointers borrow the strings of argv, which outlives the call, and posix_spawn needs the
  // closing null to find the end.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const TSpawnSetup settings(ownSession ? TSpawnSetup::Detach::OwnSession
                                        : TSpawnSetup::Detach::None);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), settings.Actions(), settings.Attributes(),
                                  args.data(), environ);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) {
    throw EInOutError(error,
                      "Cannot start \"" + program.string() + "\". " + SysErrorMessage(error));
  }
  ReapWhenDone(pid);
  return pid;
}

}  // namespace

pid_t StartProgram(const std::filesystem::path& program,
                   const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Spawn(program, argv, false);
}

pid_t StartCommandInterpreter(const std::filesystem::path& script) {
  // The interpreter lives inside our own executable, so the launcher stays a
  // single file; argv[0] tells main() which job it has.
  return Spawn(gInterpreter, {std::string(kCommandInterpreterName), script.string()}, true);
}

void SetCommandInterpreterProgram(std::filesystem::path program) {
  gInterpreter = std::move(program);
}

}  // namespace tarn
