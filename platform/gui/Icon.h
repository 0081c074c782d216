#pragma once

#include <vector>

#include "platform/gui/Pixels.h"

namespace tarn {

// A program icon: the same picture at several sizes, the system picking the
// one that fits each place it shows it.
struct TIcon {
  std::vector<TPixels> Images;
};

}  // namespace tarn
