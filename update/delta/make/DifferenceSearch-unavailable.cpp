/*
 * Reports that difference segments cannot be made, and throws std::logic_error when asked for one
 * anyway.
 */
#include <stdexcept>

#include "update/delta/make/DifferenceSearch.h"

namespace tarn {

bool CanFindDifferences() { return false; }

DifferenceStreams FindDifferences(std::span<const std::uint8_t>, std::span<const std::uint8_t>) {
  throw std::logic_error("this build makes no difference segments");
}

}  // namespace tarn
