#include "app/terminal/TerminalView.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/terminal/PrintableText.h"

namespace tarn {
namespace {

constexpr const char* kUpdatedLine = "Files have been updated !";
// The bar's cells: fewer on a narrow terminal, where the figures need room.
constexpr int kBarCells = 20;
constexpr int kNarrowBarCells = 10;
constexpr int kWideTerminal = 100;
constexpr int kNarrowest = 20;
// What a caption keeps at least before figures give way to it.
constexpr int kShortestCaption = 20;
// Clears from the cursor to the end of the line.
constexpr const char* kEraseToEnd = "\x1b[K";

// The step a status caption names: the run puts the speed after two spaces
// for the window, and the bar shows its own.
std::string Step(const std::string& status) { return status.substr(0, status.find("  ")); }

// The file a detail caption names, without anything after two spaces.
std::string Subject(const std::string& detail) {
  const auto start = detail.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return detail.substr(start, detail.find("  ", start) - start);
}

// "Downloading.. data\a.dat", but "Update Failed: reason".
std::string Joined(const std::string& status, const std::string& subject) {
  if (subject.empty()) return status;
  if (status.empty()) return subject;
  return status + (status.back() == '.' ? " " : ": ") + subject;
}

// Where each character of a UTF-8 text starts.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// At most columns characters; the end goes.
std::string Fitted(const std::string& line, int columns) {
  const auto starts = CharacterStarts(line);
  const auto limit = static_cast<std::size_t>(std::max(columns, 0));
  return starts.size() <= limit ? line : line.substr(0, starts[limit]);
}

// At most columns characters; the middle goes: the start of a path and the
// file's name stay, the name whole where it fits.
std::string Elided(const std::string& text, int columns) {
  constexpr std::string_view kGap = "...";
  const auto starts = CharacterStarts(text);
  const auto limit = static_cast<std::size_t>(std::max(columns, 0));
  if (starts.size() <= limit) return text;
  if (limit <= kGap.size()) return Fitted(text, columns);
  const auto nameAt = text.find_last_of('\\');
  const auto nameLength =
      nameAt == std::string::npos
          ? starts.size()
          : static_cast<std::size_t>(starts.end() -
                                     std::lower_bound(starts.begin(), starts.end(), nameAt));
  const std::size_t tail =
      nameLength + kGap.size() < limit ? nameLength : (limit - kGap.size()) / 2;
  const std::size_t head = limit - kGap.size() - tail;
  return text.substr(0, starts[head]) + std::string(kGap) +
         text.substr(starts[starts.size() - tail]);
}

}  // namespace

TTerminalView::TTerminalView(std::ostream& out, Style style, int width,
                             std::function<Clock::time_point()> now)
    : out_(out), style_(style), width_(std::max(width, kNarrowest)), now_(std::move(now)) {}

void TTerminalView::SetStatus(const std::string& caption, const std::string& detail) {
  const std::string status = Step(caption);
  const bool changed = status != status_;
  status_ = status;
  detail_ = detail;
  if (status.empty()) {
    // Between two steps: the bar of the last one is over.
    counting_ = Counting::Nothing;
    meter_.reset();
  }
  if (style_ == Style::Lines) {
    if (changed && !status.empty()) WriteLine(Joined(status_, Subject(detail_)));
    return;
  }
  Draw(changed);
}

void TTerminalView::SetFileMax(std::int32_t) {}
void TTerminalView::SetFilePosition(std::int32_t) {}

void TTerminalView::SetOverallMax(std::int32_t value) {
  overallMax_ = value;
  overallPosition_ = 0;
  speed_.clear();
  if (announcedTotal_) {
    counting_ = Counting::Bytes;
    transferTotal_ = *announcedTotal_;
    meter_.emplace(transferTotal_, now_());
  } else {
    counting_ = Counting::Entries;
    meter_.reset();
  }
  announcedTotal_.reset();
  Draw(false);
}

void TTerminalView::SetOverallPosition(std::int32_t value) {
  overallPosition_ = value;
  if (meter_) {
    meter_->FileBytes(BytesDone());
    if (auto caption = meter_->CaptionDue(now_())) speed_ = std::move(*caption);
  }
  Draw(false);
}

void TTerminalView::HideIdleControls() {}
void TTerminalView::ShowIdleControls() {}

void TTerminalView::NotifyUpdated() { WriteLine(kUpdatedLine); }

void TTerminalView::NotifyFailed(const std::string& reason) {
  // The lines said so with the status already; a bar is drawn over.
  if (style_ == Style::Bar) WriteLine(Joined("Update Failed", reason));
}

void TTerminalView::SetTransferTotal(std::int64_t totalBytes) { announcedTotal_ = totalBytes; }

void TTerminalView::RunFinished(const RunOutcome& outcome) {
  outcome_ = outcome;
  Close();
}

void TTerminalView::Close() {
  if (!drawn_) return;
  out_ << '\r' << kEraseToEnd << std::flush;
  drawn_ = false;
}

void TTerminalView::WriteLine(const std::string& line) {
  Close();
  out_ << PrintableText(line) << '\n' << std::flush;
}

void TTerminalView::Draw(bool now) {
  if (style_ != Style::Bar) return;
  const auto time = now_();
  if (!now && drawn_ && time - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = time;
  const std::string line = Fitted(BarLine(), width_ - 1);
  if (line.empty()) {
    Close();
    return;
  }
  out_ << '\r' << line << kEraseToEnd << std::flush;
  drawn_ = true;
}

std::string TTerminalView::BarLine() {
  const std::string caption = PrintableText(Joined(status_, Subject(detail_)));
  if (counting_ == Counting::Nothing || overallMax_ <= 0) return Elided(caption, width_ - 1);
  const int allCells = width_ >= kWideTerminal ? kBarCells : kNarrowBarCells;
  const auto position = std::clamp(overallPosition_, 0, overallMax_);
  const auto cells = static_cast<int>(static_cast<std::int64_t>(position) * allCells /
                                      static_cast<std::int64_t>(overallMax_));
  const std::string bar = "[" + std::string(static_cast<std::size_t>(cells), '#') +
                          std::string(static_cast<std::size_t>(allCells - cells), '-') + "]";
  // On a narrow terminal the least needed figures give way to the caption.
  const auto figures = Figures();
  std::string line;
  for (auto count = figures.size(); count > 0; --count) {
    line = bar;
    for (std::size_t i = 0; i < count; ++i) line += "  " + figures[i];
    const int room = width_ - 1 - static_cast<int>(CharacterStarts(line).size()) - 2;
    if (room >= std::min(static_cast<int>(CharacterStarts(caption).size()), kShortestCaption))
      break;
  }
  const int room = width_ - 1 - static_cast<int>(CharacterStarts(line).size()) - 2;
  if (caption.empty() || room <= 0) return line;
  return line + "  " + Elided(caption, room);
}

std::vector<std::string> TTerminalView::Figures() const {
  if (counting_ == Counting::Entries) {
    // The check pass counts entries from 0 up to the last one.
    return {std::to_string(std::min(overallPosition_, overallMax_) + 1) + "/" +
            std::to_string(overallMax_ + 1)};
  }
  const auto percent = static_cast<std::int64_t>(std::clamp(overallPosition_, 0, overallMax_)) *
                       100 / static_cast<std::int64_t>(overallMax_);
  std::vector<std::string> figures{std::to_string(percent) + "%",
                                   FormatBytes(BytesDone()) + " / " + FormatBytes(transferTotal_)};
  // Once every byte is in, a speed would only fall while files unpack.
  if (!speed_.empty() && BytesDone() < transferTotal_) figures.push_back(speed_);
  return figures;
}

std::int64_t TTerminalView::BytesDone() const {
  if (overallMax_ <= 0) return 0;
  // The bar counts bytes, or larger units past its 32-bit range.
  const double share =
      static_cast<double>(std::clamp(overallPosition_, 0, overallMax_)) / overallMax_;
  return static_cast<std::int64_t>(share * static_cast<double>(transferTotal_));
}

std::string FormatBytes(std::int64_t bytes) {
  char text[32];
  const auto value = static_cast<double>(bytes);
  if (bytes < 1000) {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  } else if (value < 1e6) {
    std::snprintf(text, sizeof text, "%.1f kB", value / 1e3);
  } else if (value < 1e9) {
    std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
  }
  return text;
}

}  // namespace tarn
