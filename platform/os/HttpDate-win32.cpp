#include <array>
#include <charconv>
#include <chrono>
#include <string>

#include "platform/os/HttpHeaders.h"

// WinHTTP's own date reader takes almost any text for a date, so the three
// forms HTTP allows are read here, exactly:
//   Sun, 06 Nov 1994 08:49:37 GMT    (the preferred one)
//   Sunday, 06-Nov-94 08:49:37 GMT   (obsolete; a two-digit year)
//   Sun Nov  6 08:49:37 1994         (obsolete; the C library's form)
namespace tarn {
namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};

// Reads the text piece by piece; any mismatch leaves it failed.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && text_.empty(); }

  void Literal(std::string_view expected) {
    if (ok_ && text_.starts_with(expected)) {
      text_.remove_prefix(expected.size());
    } else {
      ok_ = false;
    }
  }
  // digits decimal digits, no sign; a leading blank may stand for a zero.
  int Number(std::size_t digits, bool blankPadded = false) {
    if (!ok_ || text_.size() < digits) return Fail();
    std::string_view field = text_.substr(0, digits);
    if (blankPadded && field.front() == ' ') field.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || field.front() == '-' ||
        field.front() == '+') {
      return Fail();
    }
    text_.remove_prefix(digits);
    return value;
  }
  int Month() {
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
      if (ok_ && text_.starts_with(kMonths[i])) {
        text_.remove_prefix(3);
        return static_cast<int>(i) + 1;
      }
    }
    return Fail();
  }
  // A day name, whole or cut to its first three letters.
  void DayName(bool whole) {
    for (const auto day : kDays) {
      const auto name = whole ? day : day.substr(0, 3);
      if (ok_ && text_.starts_with(name)) {
        text_.remove_prefix(name.size());
        return;
      }
    }
    ok_ = false;
  }
  void Time(int& hour, int& minute, int& second) {
    hour = Number(2);
    Literal(":");
    minute = Number(2);
    Literal(":");
    second = Number(2);
  }

 private:
  int Fail() {
    ok_ = false;
    return 0;
  }
  std::string_view text_;
  bool ok_ = true;
};

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool Preferred(std::string_view text, Fields& f) {
  Reader r(text);
  r.DayName(false);
  r.Literal(", ");
  f.day = r.Number(2);
  r.Literal(" ");
  f.month = r.Month();
  r.Literal(" ");
  f.year = r.Number(4);
  r.Literal(" ");
  r.Time(f.hour, f.minute, f.second);
  r.Literal(" GMT");
  return r.AtEnd();
}

bool Rfc850(std::string_view text, Fields& f) {
  Reader r(text);
  r.DayName(true);
  r.Literal(", ");
  f.day = r.Number(2);
  r.Literal("-");
  f.month = r.Month();
  r.Literal("-");
  const int year = r.Number(2);
  // Two-digit years: 70 to 99 are of the 1900s, the rest of the 2000s.
  f.year = year + (year < 70 ? 2000 : 1900);
  r.Literal(" ");
  r.Time(f.hour, f.minute, f.second);
  r.Literal(" GMT");
  return r.AtEnd();
}

bool Asctime(std::string_view text, Fields& f) {
  Reader r(text);
  r.DayName(false);
  r.Literal(" ");
  f.month = r.Month();
  r.Literal(" ");
  f.day = r.Number(2, true);
  r.Literal(" ");
  r.Time(f.hour, f.minute, f.second);
  r.Literal(" ");
  f.year = r.Number(4);
  return r.AtEnd();
}

}  // namespace

std::optional<system_clock::time_point> ParseHttpDate(std::string_view value) {
  Fields f;
  if (!Preferred(value, f) && !Rfc850(value, f) && !Asctime(value, f)) return std::nullopt;
  const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)},
                            day{static_cast<unsigned>(f.day)}};
  if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 60) return std::nullopt;
  return sys_days{date} + hours{f.hour} + minutes{f.minute} + seconds{f.second};
}

}  // namespace tarn
