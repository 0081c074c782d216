#include "support/RunLog.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/os/LocalTime.h"
#include "support/StateDirectory.h"

namespace tarn {
namespace {

constexpr std::uintmax_t kRotateAt = 1024 * 1024;

std::mutex gLogMutex;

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

void RotateIfLarge(const std::filesystem::path& log) {
  std::error_code error;
  const auto size = std::filesystem::file_size(log, error);
  if (error || size < kRotateAt) return;
  std::filesystem::rename(log, log.string() + ".1", error);
}

// Appends without following a link planted at the log's name.
void Append(const std::filesystem::path& log, const std::string& line) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(log, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return;
  std::ofstream out(log, std::ios::app | std::ios::binary);
  out << line;
}

}  // namespace

std::filesystem::path StateFolder() { return LauncherStateDirectory(); }

std::filesystem::path LogFilePath() { return StateFolder() / "launcher.log"; }

std::string WithoutCredentials(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const auto hostStart = scheme + 3;
  const auto hostEnd = url.find_first_of("/?#", hostStart);
  const auto authority = url.substr(
      hostStart, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - hostStart);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string clean(url.substr(0, hostStart));
  clean += url.substr(hostStart + at + 1);
  return clean;
}

void LogLine(std::string_view text) {
  try {
    std::string line = Timestamp();
    line += "  ";
    for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    const std::lock_guard lock(gLogMutex);
    const auto log = LogFilePath();
    std::error_code error;
    std::filesystem::create_directories(log.parent_path(), error);
    RotateIfLarge(log);
    Append(log, line);
  } catch (...) {
    // The log is a help, never a reason for a run to fail.
  }
}

}  // namespace tarn
