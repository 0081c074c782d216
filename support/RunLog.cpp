/*
 * Appends timestamped lines to one log file in the state folder, turning control characters into
 * visible escapes and limiting both the length of a line and the number of lines in a run.
 * StartRunLog resets the counters and may rotate the file, LogLine writes or merely counts, and
 * EndRunLog adds the tally and the result. These three share gRunLines under gLogMutex and swallow
 * exceptions, so a logging failure does not reach the caller.
 */
#include "support/RunLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

#include "platform/os/AppendFile.h"
#include "platform/os/LocalTime.h"
#include "support/StateDirectory.h"

namespace tarn {
namespace {

constexpr std::uintmax_t kRotateAt = 1024 * 1024;
constexpr unsigned char kDelete = 0x7F;
// U+0080 to U+009F, the C1 controls, are 0xC2 followed by 0x80 to 0x9F.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;

// What the log has written since the run began. Guarded by gLogMutex.
struct RunLines {
  std::size_t Written = 0;
  std::size_t LeftOut = 0;
};

// Not recursive: code reached from Append must not call LogLine, which would try to take this lock
// again on the same thread.
std::mutex gLogMutex;
RunLines gRunLines;

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = LocalTime(seconds);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%.*s.%03d", static_cast<int>(length), text,
                static_cast<int>(millis));
  return withMillis;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Tab is let through; line feed and carriage return are not, so a logged text cannot start a line
// of its own.
bool IsControl(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == kDelete; }

// Cut at limit bytes, never inside a UTF-8 letter; says how much was left out.
std::string CutToLimit(std::string text) {
  if (text.size() <= kMaxLogLineBytes) return text;
  // text[cut] is the first byte left out. If a three-byte letter starts one byte before the limit,
  // that byte is a continuation byte, and cut steps back by one to drop the letter whole.
  std::size_t cut = kMaxLogLineBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  const std::size_t leftOut = text.size() - cut;
  text.resize(cut);
  return text + " [" + std::to_string(leftOut) + " more bytes]";
}

void RotateIfLarge(const std::filesystem::path& log) {
  std::error_code error;
  const auto size = std::filesystem::file_size(log, error);
  if (error || size < kRotateAt) return;
  // Replaces an earlier .1 file, so at most one older log is kept. A failed rename is ignored and
  // the log keeps growing.
  std::filesystem::rename(log, log.string() + ".1", error);
}

// Appends without following a link planted at the log's name. Called with
// gLogMutex held.
void Append(std::string_view text) {
  const auto log = LogFilePath();
  std::error_code error;
  std::filesystem::create_directories(log.parent_path(), error);
  const auto status = std::filesystem::symlink_status(log, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return;
  }
  std::string line = Timestamp();
  line += "  ";
  line += CutToLimit(EscapeControls(text));
  line += '\n';
  AppendToFile(log, line);
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // 0xC2 0x85 is escaped as \xc2\x85, while 0xC2 0xA9 is a printable character and passes
    // unchanged.
    const bool c1 = byte == kC1Lead && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= kC1First &&
                    static_cast<unsigned char>(text[i + 1]) <= kC1Last;
    if (c1) {
      AppendEscaped(escaped, byte);
      AppendEscaped(escaped, static_cast<unsigned char>(text[++i]));
    } else if (IsControl(byte)) {
      AppendEscaped(escaped, byte);
    } else {
      escaped += text[i];
    }
  }
  return escaped;
}

std::filesystem::path StateFolder() { return LauncherStateDirectory(); }

std::filesystem::path LogFilePath() { return StateFolder() / "launcher.log"; }

std::string WithoutCredentials(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const auto hostStart = scheme + 3;
  // Stopping here keeps an @ in a path or query from being taken for the end of credentials.
  const auto hostEnd = url.find_first_of("/?#", hostStart);
  const auto authority = url.substr(
      hostStart, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - hostStart);
  // The last @ counts, so a password holding one is removed whole: in u:p@ss@host it is at index 6
  // and host remains.
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string clean(url.substr(0, hostStart));
  clean += url.substr(hostStart + at + 1);
  return clean;
}

void LogLine(std::string_view text) {
  try {
    const std::lock_guard lock(gLogMutex);
    if (gRunLines.Written >= kMaxRunLogLines) {
      ++gRunLines.LeftOut;
      return;
    }
    ++gRunLines.Written;
    Append(text);
  } catch (...) {
    // The log is a help, never a reason for a run to fail.
  }
}

void StartRunLog() {
  try {
    const std::lock_guard lock(gLogMutex);
    gRunLines = {};
    RotateIfLarge(LogFilePath());
  } catch (...) {
    // As above: a run goes on without its log.
  }
}

void EndRunLog(std::string_view resultLine) {
  try {
    const std::lock_guard lock(gLogMutex);
    // Append is called directly, past the line limit, so the result is written even after a run
    // that used up its lines.
    if (gRunLines.LeftOut > 0) Append(std::to_string(gRunLines.LeftOut) + " more lines not logged");
    Append(resultLine);
    gRunLines = {};
  } catch (...) {
    // As above.
  }
}

}  // namespace tarn
