/*
 * Converts with localtime_s, which here takes the result pointer first.
 */
#include "platform/os/LocalTime.h"

namespace tarn {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_s(&local, &time);
  return local;
}

}  // namespace tarn
