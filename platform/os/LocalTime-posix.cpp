/*
 * Converts with localtime_r, which fills the caller's struct, not shared storage.
 */
#include "platform/os/LocalTime.h"

namespace tarn {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

}  // namespace tarn
