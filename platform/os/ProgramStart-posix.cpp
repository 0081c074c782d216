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

extern char** environ;

namespace tarn {
namespace {

// The started program gets a clean slate: default signal handling, nothing
// blocked, only the standard streams of ours open.
class SpawnSettings {
 public:
  explicit SpawnSettings(bool ownSession) {
    ::posix_spawnattr_init(&attributes_);
    sigset_t signals;
    ::sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes_, &signals);
    ::sigfillset(&signals);
    ::posix_spawnattr_setsigdefault(&attributes_, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownSession) flags |= POSIX_SPAWN_SETSID;
    ::posix_spawnattr_setflags(&attributes_, flags);
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  ~SpawnSettings() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawnattr_t* Attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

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
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const SpawnSettings settings(ownSession);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), settings.Actions(), settings.Attributes(),
                                  args.data(), environ);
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
  return Spawn("/proc/self/exe", {std::string(kCommandInterpreterName), script.string()}, true);
}

}  // namespace tarn
