#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::test {

// data as one bzip2 stream, made with libbz2. blockSize100k is the level (1..9).
std::string BZip2Compress(std::string_view data, int blockSize100k = 9);

// Bytes that do not compress: the same for the same seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed = 1);

// Text-like bytes that compress well: the same for the same seed.
std::string CompressibleBytes(std::size_t size, std::uint32_t seed = 1);

}  // namespace tarn::test
