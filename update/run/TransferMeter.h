#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

// Bytes received during the download pass: where the visible bar stands, and
// the speed and time left for the caption, a few times a second.
class TTransferMeter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TTransferMeter(std::int64_t totalBytes, Clock::time_point start = Clock::now());

  // The bar's range: the bytes, or KiB when they do not fit its counter.
  std::int32_t BarMax() const { return Scaled(total_); }
  // Never back: a file started again (a retry) does not undo the bar.
  std::int32_t BarPosition() {
    shown_ = std::max(shown_, Scaled(done_ + current_));
    return shown_;
  }

  std::int64_t TotalBytes() const { return total_; }
  // The pass turned out to fetch more (or less) than planned.
  void SetTotal(std::int64_t totalBytes);

  // Bytes of the file being fetched so far; a file's own count may start
  // again (a retry).
  void FileBytes(std::int64_t bytes) { current_ = bytes; }
  // The file is over: bytes (its size when complete, 0 when given up) count
  // for good.
  void FileDone(std::int64_t bytes) {
    done_ += bytes;
    current_ = 0;
  }

  // "4.2 MB/s, 1 min left", when a new caption is due (every quarter second).
  std::optional<std::string> CaptionDue(Clock::time_point now = Clock::now());

 private:
  std::int32_t Scaled(std::int64_t bytes) const;

  std::int64_t total_;
  std::int64_t done_ = 0;
  std::int64_t current_ = 0;
  std::int64_t unit_ = 1;
  std::int32_t shown_ = 0;
  Clock::time_point lastCaption_;
  std::int64_t bytesAtLastCaption_ = 0;
  double bytesPerSecond_ = 0;
};

// "512 B/s", "12.5 kB/s", "4.2 MB/s".
std::string FormatSpeed(double bytesPerSecond);
// "12 s left", "3 min left", "2 h left".
std::string FormatTimeLeft(double seconds);

}  // namespace tarn
