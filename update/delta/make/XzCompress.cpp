/*
 * Packs a buffer into a single .xz stream in one call, with LZMA2 as the only filter and a
 * dictionary fitted to the input's size.
 */
#include "update/delta/make/XzCompress.h"

#include <lzma.h>

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>
#include <string>

namespace tarn {
namespace {

// Half the decoder's allowance: the rest is its own state.
constexpr std::uint32_t kLargestDictionary = 8 * 1024 * 1024;
constexpr std::uint32_t kSmallestDictionary = 4096;

}  // namespace

std::vector<std::uint8_t> CompressXz(std::span<const std::uint8_t> data) {
  lzma_options_lzma options{};
  if (lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME)) {
    throw std::runtime_error("xz: no such preset");
  }
  // The cap comes before the cast and the rounding up, so neither can overflow 32 bits. 5000 bytes
  // give 8192; empty input rounds to 1 and is raised to 4096.
  options.dict_size = std::clamp<std::uint32_t>(
      std::bit_ceil(
          static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), kLargestDictionary))),
      kSmallestDictionary, kLargestDictionary);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // Room for the worst case, since incompressible data comes out slightly larger than it went in.
  std::vector<std::uint8_t> out(lzma_stream_buffer_bound(data.size()));
  std::size_t written = 0;
  const lzma_ret result = lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC32, nullptr, data.data(),
                                                    data.size(), out.data(), &written, out.size());
  if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
  if (result != LZMA_OK) {
    throw std::runtime_error("xz: compressor error " + std::to_string(static_cast<int>(result)));
  }
  out.resize(written);
  return out;
}

}  // namespace tarn
