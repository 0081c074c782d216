/*
 * Walks /proc to find processes by executable file, and builds the launcher's kill command. An
 * entry passes cheap tests first (a numeric name, not this process, the right owner), then its
 * image path is compared with the resolved target before the signal goes out.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/ProcessKill.h"

namespace tarn {
namespace {

std::optional<pid_t> ProcessIdOf(const std::filesystem::path& procEntry) {
  const std::string name = procEntry.filename().string();
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // The whole name must be a number: "123" is a process, while "self" or "12a" is not.
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return pid;
}

bool BelongsToUser(const std::filesystem::path& procEntry, uid_t user) {
  struct stat info {};
  // An entry that vanished since the listing fails stat and is passed over.
  return ::stat(procEntry.c_str(), &info) == 0 && info.st_uid == user;
}

std::string ExecutableOf(const std::filesystem::path& procEntry) {
  std::error_code ec;
  std::string path = std::filesystem::read_symlink(procEntry / "exe", ec).string();
  if (ec) return {};
  // A process keeps its image path after its file is deleted or replaced.
  constexpr std::string_view kDeleted = " (deleted)";
  // "/opt/a (deleted)" is compared as "/opt/a".
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

// The kernel reports executables by their real path: resolve the folder the
// same way (the file itself may be gone already).
std::string RealPathOf(const std::filesystem::path& executable) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(executable, ec);
  const auto folder = std::filesystem::canonical(absolute.parent_path(), ec);
  // If the folder cannot be resolved, the absolute path stands as given.
  return ec ? absolute.string() : (folder / absolute.filename()).string();
}

}  // namespace

std::string EndLauncherCommand(std::string_view name) {
  return "taskkill /IM " + std::string(name) + " /F";
}

int KillProcessesRunning(const std::filesystem::path& executable) {
  const std::string target = RealPathOf(executable);
  const pid_t self = ::getpid();
  const uid_t user = ::geteuid();
  int killed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto pid = ProcessIdOf(it->path());
    if (!pid || *pid == self || !BelongsToUser(it->path(), user)) continue;
    // A process that ended meanwhile makes kill fail and is not counted.
    if (ExecutableOf(it->path()) == target && ::kill(*pid, SIGKILL) == 0) ++killed;
  }
  return killed;
}

}  // namespace tarn
