/*
 * Prepares the attributes and file actions that posix_spawn applies in the child before the new
 * program runs. The constructor sets up signals, detachment and the closing of extra descriptors.
 * QuietStreams rebuilds the file actions from nothing, so it has to come before the spawn that
 * uses them.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/os/SpawnSetup.h"

namespace tarn {

TSpawnSetup::TSpawnSetup(Detach detach) {
  ::posix_spawnattr_init(&attributes_);
  // One set serves twice: empty as the signal mask, then full as the list of signals to reset.
  // Without the reset, signals ignored here would stay ignored in the new program.
  sigset_t signals;
  ::sigemptyset(&signals);
  ::posix_spawnattr_setsigmask(&attributes_, &signals);
  ::sigfillset(&signals);
  ::posix_spawnattr_setsigdefault(&attributes_, &signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (detach == Detach::OwnSession) flags |= POSIX_SPAWN_SETSID;
  // Group 0 means a new group whose id is the child's pid, so a kill of the negated pid reaches
  // it.
  if (detach == Detach::OwnProcessGroup) {
    ::posix_spawnattr_setpgroup(&attributes_, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  ::posix_spawnattr_setflags(&attributes_, flags);
  ::posix_spawn_file_actions_init(&actions_);
  ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
}

TSpawnSetup::~TSpawnSetup() {
  ::posix_spawn_file_actions_destroy(&actions_);
  ::posix_spawnattr_destroy(&attributes_);
}

void TSpawnSetup::QuietStreams(int errorFd) {
  // The actions run in order: the streams are set before the rest is closed.
  ::posix_spawn_file_actions_destroy(&actions_);
  ::posix_spawn_file_actions_init(&actions_);
  ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions_, errorFd, STDERR_FILENO);
  ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
}

}  // namespace tarn
