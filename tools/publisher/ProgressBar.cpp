/*
 * Workers add to atomic counters, and a separate thread reads them about five times a second to
 * redraw one line on standard error. Destroying the object requests a stop, which ends the wait
 * early, clears the line and joins the thread.
 */
#include "tools/publisher/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace tarn::publish {
namespace {

constexpr int kBarWidth = 30;
constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

ProgressBar::ProgressBar(std::size_t totalFiles, std::uint64_t totalBytes)
    : totalFiles_(totalFiles), totalBytes_(totalBytes) {
  if (::isatty(STDERR_FILENO) == 0 || totalFiles == 0) return;
  drawer_ = std::jthread([this](const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      Draw();
      // The predicate stays false, so this is a 200 ms sleep that a stop request cuts short.
      wake_.wait_for(lock, stop, std::chrono::milliseconds(200), [] { return false; });
    }
    std::fputs("\r\033[K", stderr);
  });
}

void ProgressBar::Draw() const {
  // Shown to a tenth of a MiB: a double's precision is plenty.
  const auto bytes = static_cast<double>(bytes_.load());
  const auto totalBytes = static_cast<double>(totalBytes_);
  // Files may grow while they are read.
  const double share = totalBytes_ == 0 ? 1.0 : std::min(1.0, bytes / totalBytes);
  // share is at most 1, so the count of dots cannot go negative; 0.5 gives 15 marks of 30.
  const int filled = static_cast<int>(share * kBarWidth);
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(stderr, "\rcompressing [%s] %3d%%  %zu/%zu files  %.1f/%.1f MiB\033[K", bar.c_str(),
               static_cast<int>(share * 100), files_.load(), totalFiles_, bytes / kMiB,
               totalBytes / kMiB);
  std::fflush(stderr);
}

}  // namespace tarn::publish
