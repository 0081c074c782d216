/*
 * Turns byte counts into a 32-bit bar position and a caption with the speed and time left.
 * SetTotal picks the unit that Scaled divides by, so the bar's range and position share one scale.
 * CaptionDue compares the bytes so far with those at the caption before and keeps a smoothed speed
 * between calls.
 */
#include "update/run/TransferMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tarn {
namespace {

constexpr auto kCaptionEvery = std::chrono::milliseconds(250);
// How much a new quarter second counts against the speed so far: steady
// enough to read, quick enough to follow a change of link.
constexpr double kSmoothing = 0.3;

}  // namespace

TTransferMeter::TTransferMeter(std::int64_t totalBytes, Clock::time_point start)
    : lastCaption_(start) {
  SetTotal(totalBytes);
}

void TTransferMeter::SetTotal(std::int64_t totalBytes) {
  // The old unit is kept because the bar's position, counted in it, must be converted below.
  const std::int64_t unit = unit_;
  total_ = std::max<std::int64_t>(totalBytes, 0);
  unit_ = 1;
  while (total_ / unit_ > std::numeric_limits<std::int32_t>::max()) unit_ *= 1024;
  shown_ = static_cast<std::int32_t>(static_cast<std::int64_t>(shown_) * unit / unit_);
}

std::int32_t TTransferMeter::Scaled(std::int64_t bytes) const {
  // Clamping first keeps the quotient within the range SetTotal made fit, even when more arrives
  // than planned.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, total_) / unit_);
}

std::optional<std::string> TTransferMeter::CaptionDue(Clock::time_point now) {
  const auto elapsed = now - lastCaption_;
  // Returning before any state changes lets the interval grow until it is due, and keeps the
  // divisor below above zero.
  if (elapsed < kCaptionEvery) return std::nullopt;
  const std::int64_t bytes = done_ + current_;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // A retry can lower the count; that interval counts as zero speed, not a negative one.
  const double rate =
      static_cast<double>(std::max<std::int64_t>(bytes - bytesAtLastCaption_, 0)) / seconds;
  // The first measurement is taken whole, or the speed would climb slowly from zero. Later, 1 MB/s
  // followed by a measured 2 MB/s gives 0.3 * 2 + 0.7 * 1 = 1.3 MB/s.
  bytesPerSecond_ = bytesAtLastCaption_ == 0 && bytesPerSecond_ == 0
                        ? rate
                        : kSmoothing * rate + (1 - kSmoothing) * bytesPerSecond_;
  lastCaption_ = now;
  bytesAtLastCaption_ = bytes;
  std::string caption = FormatSpeed(bytesPerSecond_);
  // Below 1 B/s the time left is omitted, which also avoids dividing by zero.
  if (bytesPerSecond_ >= 1) {
    caption += ", " + FormatTimeLeft(static_cast<double>(total_ - std::min(bytes, total_)) /
                                     bytesPerSecond_);
  }
  return caption;
}

std::string FormatSpeed(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond < 1000) {
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  } else if (bytesPerSecond < 1e6) {
    std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
  }
  return text;
}

std::string FormatTimeLeft(double seconds) {
  // Rounded up, so 0.4 s reads as 1 s; minutes and hours go to the nearest, so 90 s reads as 2
  // min.
  if (seconds < 60) return std::to_string(static_cast<int>(std::ceil(seconds))) + " s left";
  if (seconds < 3600)
    return std::to_string(static_cast<int>(std::lround(seconds / 60))) + " min left";
  return std::to_string(static_cast<int>(std::lround(seconds / 3600))) + " h left";
}

}  // namespace tarn
