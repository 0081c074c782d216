/*
 * Feeds TTransferMeter hand-picked byte counts and time points, so the expected captions can be
 * worked out exactly. FileBytes gives the current file's running count, FileDone banks a finished
 * file, and the bar shows their sum. The last test checks the two text formatters on their own.
 */
#include <gtest/gtest.h>

#include <utility>

#include "update/run/TransferMeter.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

TEST(TransferMeter, CaptionsTellSpeedAndTimeLeftAFewTimesASecond) {
  const auto start = TTransferMeter::Clock::time_point{};
  TTransferMeter meter(10'000'000, start);
  meter.FileBytes(100'000);
  EXPECT_FALSE(meter.CaptionDue(start + 100ms)) << "not yet a quarter second";
  meter.FileBytes(500'000);
  // 500,000 bytes in 0.25 s make 2.0 MB/s; the remaining 9.5 MB need 4.75 s, rounded up to 5.
  EXPECT_EQ(meter.CaptionDue(start + 250ms), "2.0 MB/s, 5 s left");
  meter.FileBytes(600'000);
  // This quarter second alone ran at 0.4 MB/s; 1.5 shows the earlier 2.0 still weighing in.
  EXPECT_EQ(meter.CaptionDue(start + 500ms), "1.5 MB/s, 7 s left") << "smoothed, not jumpy";
}

TEST(TransferMeter, BarCountsBytesNeverGoesBackAndScalesPastItsCounter) {
  TTransferMeter meter(3000);
  meter.FileBytes(1000);
  EXPECT_EQ(meter.BarPosition(), 1000);
  meter.FileBytes(0);  // the file starts over
  EXPECT_EQ(meter.BarPosition(), 1000);
  // Banks 1500, so the next file's 1500 reach the total of 3000.
  meter.FileDone(1500);
  meter.FileBytes(1500);
  EXPECT_EQ(meter.BarPosition(), 3000);
  EXPECT_EQ(meter.BarMax(), 3000);

  TTransferMeter huge(6LL << 30);  // 6 GiB of queued copies
  EXPECT_EQ(huge.BarMax(), 6 << 20) << "KiB";
  huge.FileBytes(3LL << 30);
  EXPECT_EQ(huge.BarPosition(), 3 << 20);
}

// A patch that could not be used brings its whole copy: the total grows,
// the bar keeps its place in bytes, in KiB once past its counter.
TEST(TransferMeter, TotalThatGrowsKeepsTheBarsPlace) {
  TTransferMeter meter(1000);
  meter.FileBytes(1000);
  EXPECT_EQ(meter.BarPosition(), 1000);
  meter.SetTotal(3000);
  EXPECT_EQ(meter.BarMax(), 3000);
  EXPECT_EQ(meter.BarPosition(), 1000);
  meter.FileBytes(2000);
  EXPECT_EQ(meter.BarPosition(), 2000) << "no longer held at the old total";

  TTransferMeter large(1LL << 30);
  large.FileBytes(1LL << 30);
  EXPECT_EQ(large.BarPosition(), 1 << 30);
  // 3 GiB does not fit a signed 32-bit counter, so maximum and position both switch to KiB: 2^30 /
  // 1024 = 2^20.
  large.SetTotal(3LL << 30);
  EXPECT_EQ(large.BarMax(), 3 << 20);
  EXPECT_EQ(large.BarPosition(), 1 << 20) << "the same bytes, in KiB";
}

TEST(TransferMeter, Formats) {
  const std::pair<double, const char*> speeds[] = {
      {0, "0 B/s"}, {999, "999 B/s"}, {12'345, "12.3 kB/s"}, {4'200'000, "4.2 MB/s"}};
  for (const auto& [value, text] : speeds) EXPECT_EQ(FormatSpeed(value), text);
  // Seconds round up (59.2 gives 60), hours do not: 12,345 s is 3.4 h, shown as 3.
  const std::pair<double, const char*> times[] = {
      {0, "0 s left"}, {59.2, "60 s left"}, {999, "17 min left"}, {12'345, "3 h left"}};
  for (const auto& [value, text] : times) EXPECT_EQ(FormatTimeLeft(value), text);
}

}  // namespace
}  // namespace tarn
