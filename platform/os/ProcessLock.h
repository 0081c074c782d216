#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tarn {

// One process at a time: an exclusive hold on a lock file, kept while the
// object lives and released by the system however the process ends, so that
// a killed holder never blocks the next one. Programs the holder starts do
// not inherit it. The file is created when missing (readable by the user
// alone, in a folder made the user's alone) and never removed; a link
// planted at its name is refused on POSIX systems. On Windows the hold is a
// byte range past the note, so that the note stays readable to others.
class TProcessLock {
 public:
  ~TProcessLock();
  TProcessLock(const TProcessLock&) = delete;
  TProcessLock& operator=(const TProcessLock&) = delete;

  // The hold on path, or nullptr when another process has it. Raises
  // EInOutError when the file cannot be created or opened.
  static std::unique_ptr<TProcessLock> TryTake(const std::filesystem::path& path);
  // The hold on path, once whoever has it lets go.
  static std::unique_ptr<TProcessLock> Take(const std::filesystem::path& path);

  // A few words about the holder, kept in the file for the processes that
  // find it held; written over by the next holder.
  void Note(std::string_view text);
  // What the holder of path noted (at most 64 bytes); empty when nothing.
  static std::string ReadNote(const std::filesystem::path& path);

 private:
  struct Token {};

 public:
  TProcessLock(Token, std::intptr_t handle) : handle_(handle) {}

 private:
  static std::unique_ptr<TProcessLock> Lock(const std::filesystem::path& path, bool wait);

  std::intptr_t handle_;  // the file descriptor, or the HANDLE on Windows
};

}  // namespace tarn
