#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tarn::publish {

// A one-line bar on standard error while files are compressed, redrawn a few
// times a second from a thread of its own; nothing at all when standard error
// is not a terminal. The line is cleared when the object goes.
class ProgressBar {
 public:
  ProgressBar(std::size_t totalFiles, std::uint64_t totalBytes);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Any thread.
  void AddBytes(std::uint64_t bytes) { bytes_ += bytes; }
  void AddFile() { ++files_; }

 private:
  void Draw() const;

  const std::size_t totalFiles_;
  const std::uint64_t totalBytes_;
  std::atomic<std::size_t> files_{0};
  std::atomic<std::uint64_t> bytes_{0};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread drawer_;  // last: stopped and joined before the rest goes
};

}  // namespace tarn::publish
