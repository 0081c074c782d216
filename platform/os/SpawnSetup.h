#pragma once

// What a program started with posix_spawn gets (POSIX builds only): default
// signal handling, nothing blocked, only the three standard streams open.

#include <spawn.h>

namespace tarn {

class TSpawnSetup {
 public:
  enum class Detach { None, OwnSession, OwnProcessGroup };

  explicit TSpawnSetup(Detach detach);
  ~TSpawnSetup();
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  // Standard input and output from /dev/null, standard error into errorFd.
  void QuietStreams(int errorFd);

  const posix_spawnattr_t* Attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace tarn
