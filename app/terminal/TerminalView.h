#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "update/run/ProgressReceiver.h"
#include "update/run/RunOutcome.h"
#include "update/run/TransferMeter.h"

namespace tarn {

// The window side of the progress channel for a run without a window: what
// the captions and the bar say, written to a terminal (standard error).
//  - Bar: one line drawn over and over, with the bar, the bytes of the
//    download pass, its speed and time left, the status and the file.
//  - Lines: one plain line per change of the status caption, for logs and
//    pipes: neither files checked one by one nor the speed add lines.
// Everything arrives on the thread that serves the channel.
class TTerminalView : public ProgressReceiver {
 public:
  enum class Style { Bar, Lines };
  using Clock = std::chrono::steady_clock;

  // width: the terminal's columns; a drawn line stays shorter, so that it
  // never wraps.
  TTerminalView(std::ostream& out, Style style, int width,
                std::function<Clock::time_point()> now = Clock::now);

  void SetStatus(const std::string& status, const std::string& detail) override;
  void SetFileMax(std::int32_t value) override;
  void SetOverallMax(std::int32_t value) override;
  void SetFilePosition(std::int32_t value) override;
  void SetOverallPosition(std::int32_t value) override;
  void HideIdleControls() override;
  void ShowIdleControls() override;
  void NotifyUpdated() override;
  void NotifyFailed(const std::string& reason) override;
  void SetTransferTotal(std::int64_t totalBytes) override;
  void RunFinished(const RunOutcome& outcome) override;

  // How the run ended, once it said so.
  const std::optional<RunOutcome>& Outcome() const { return outcome_; }
  // Clears a drawn bar, so that what is written next starts a line.
  void Close();

  // How often the bar is drawn at most, but for a new status.
  static constexpr std::chrono::milliseconds kRedrawEvery{100};

 private:
  // What the overall bar counts at the moment.
  enum class Counting { Nothing, Entries, Bytes };

  void WriteLine(const std::string& line);
  void Draw(bool now);
  std::string BarLine();
  // The bar's figures, the most needed first.
  std::vector<std::string> Figures() const;
  std::int64_t BytesDone() const;

  std::ostream& out_;
  Style style_;
  int width_;
  std::function<Clock::time_point()> now_;

  std::string status_;
  std::string detail_;
  Counting counting_ = Counting::Nothing;
  std::int32_t overallMax_ = 0;
  std::int32_t overallPosition_ = 0;
  std::optional<std::int64_t> announcedTotal_;  // for the next SetOverallMax
  std::int64_t transferTotal_ = 0;
  std::optional<TTransferMeter> meter_;
  std::string speed_;   // "4.2 MB/s, 7 s left", once measured
  bool drawn_ = false;  // a bar stands on the terminal's last line
  Clock::time_point lastDraw_{};
  std::optional<RunOutcome> outcome_;
};

// "512 B", "12.5 kB", "4.2 MB", "1.3 GB": the units of the speed.
std::string FormatBytes(std::int64_t bytes);

}  // namespace tarn
