#pragma once

#include <cstdint>

#include "update/delta/ZstdHandles.h"

namespace tarn {

// Raises Exception with the compressor's reason when result is an error.
void CheckCompressor(std::size_t result);

// Readies context for one segment's content of contentSize bytes at level:
// long-distance matching, so that matches are found anywhere in the
// reference, and a window just wide enough for span, the reference and the
// content together.
void ConfigureCompressor(ZSTD_CCtx* context, std::uint64_t span, std::uint64_t contentSize,
                         int level);

}  // namespace tarn
