#pragma once

#include <ctime>

namespace tarn {

// The calendar time in the machine's time zone; safe on any thread.
std::tm LocalTime(std::time_t time);

}  // namespace tarn
