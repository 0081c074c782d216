#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarn {

// How a new stretch is made by a copies segment, as two streams: the control
// stream, a run of steps (CopyControl.h), and the new bytes between copies.
struct CopyStreams {
  std::vector<std::uint8_t> Control;
  std::vector<std::uint8_t> Literals;
};

// Finds where content repeats reference or itself, with the compressor's own
// match finder at level (long-distance matching, as for a reference
// segment), and keeps the long repeats as copies; what lies between them is
// left to the literals stream, whose compressor models new text and records
// far better than the frame's literal coding. nullopt where the compressor's
// answer does not make the content.
std::optional<CopyStreams> FindCopies(std::span<const std::uint8_t> reference,
                                      std::span<const std::uint8_t> content, int level);

}  // namespace tarn
