#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include "platform/os/HttpHeaders.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

// FILETIME counts 100 ns steps from 1601; the system clock counts from 1970.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view value) {
  SYSTEMTIME time{};
  FILETIME file{};
  if (!::WinHttpTimeToSystemTime(ToWide(value).c_str(), &time) ||
      !::SystemTimeToFileTime(&time, &file)) {
    return std::nullopt;
  }
  const std::int64_t ticks =
      static_cast<std::int64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime;
  return std::chrono::system_clock::from_time_t(
      static_cast<std::time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970));
}

}  // namespace tarn
