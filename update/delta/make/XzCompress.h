#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

// One .xz stream of data at the strongest setting, its dictionary no larger
// than a patch's decoder may take (kDifferenceStreamMemory) nor than data.
std::vector<std::uint8_t> CompressXz(std::span<const std::uint8_t> data);

}  // namespace tarn
