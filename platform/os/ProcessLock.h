#pragma once

#include <filesystem>
#include <memory>

namespace tarn {

// One process at a time: an exclusive hold on a lock file, kept while the
// object lives and released by the system however the process ends, so that
// a killed holder never blocks the next one. Programs the holder starts do
// not inherit it.
class TProcessLock {
 public:
  ~TProcessLock();
  TProcessLock(const TProcessLock&) = delete;
  TProcessLock& operator=(const TProcessLock&) = delete;

  // The hold on path (created when missing, readable by the user alone; a
  // folder made for it is the user's alone too); nullptr when another process has it. Raises
  // EInOutError when the file cannot be created or opened.
  static std::unique_ptr<TProcessLock> TryTake(const std::filesystem::path& path);

 private:
  struct Token {};

 public:
  TProcessLock(Token, int fd) : fd_(fd) {}

 private:
  int fd_;
};

}  // namespace tarn
