/*
 * Copies a published directory to a remote by running rclone twice, waiting for each run to end.
 * The two filters split the directory between the runs, and the second starts only after the first
 * has succeeded, so a list does not go up ahead of its copies.
 */
#include "tools/publisher/Upload.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace tarn::publish {
namespace {

// rclone filters are anchored at the directory copied by a leading "/".
constexpr const char* kListFilter = "/files.lst*";
// Keeps the publisher's state, staging folder and history off the remote.
constexpr const char* kStateFilter = "/.tarn-publish*";

// The exit status of program run with args, or a throw when it cannot run.
int RunChild(const std::vector<std::string>& args) {
  // The pointers lead into the strings of args, which must stay unchanged until the child is
  // started; posix_spawnp expects a null pointer at the end.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (error != 0) throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(error));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost " + args[0] + ": " + std::strerror(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // As shells report it: a child killed by signal 9 gives 137, so it cannot pass for a success.
  return 128 + WTERMSIG(status);
}

std::vector<std::vector<std::string>> UploadCommands(const std::filesystem::path& publishedDir,
                                                     const std::string& target) {
  const std::string source = publishedDir.string();
  return {
      {"rclone", "copy", "--exclude", kListFilter, "--exclude", kStateFilter, source, target},
      {"rclone", "copy", "--include", kListFilter, source, target},
  };
}

}  // namespace

void Upload(const std::filesystem::path& publishedDir, const std::string& target) {
  static constexpr const char* kSteps[] = {"the compressed files", "the patch list"};
  const auto commands = UploadCommands(publishedDir, target);
  for (std::size_t step = 0; step < commands.size(); ++step) {
    const int status = RunChild(commands[step]);
    if (status != 0) {
      std::string message = "uploading " + std::string(kSteps[step]) + " to " + target +
                            " failed (rclone exit status " + std::to_string(status) + ")";
      if (step == 0) message += "; the patch list was not uploaded, clients keep the last one";
      throw std::runtime_error(message);
    }
  }
}

}  // namespace tarn::publish
