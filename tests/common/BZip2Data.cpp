/*
 * Makes input for tests: bzip2 streams packed in memory by libbz2, and byte strings that a seed
 * fully determines.
 */
#include "tests/common/BZip2Data.h"

#include <bzlib.h>

#include <array>
#include <random>
#include <stdexcept>

namespace tarn::test {

std::string BZip2Compress(std::string_view data, int blockSize100k) {
  // Zeroed, so the allocator pointers are null and libbz2 uses its default allocator.
  bz_stream record{};
  if (BZ2_bzCompressInit(&record, blockSize100k, 0, 0) != BZ_OK) {
    throw std::runtime_error("BZ2_bzCompressInit failed");
  }
  std::string out;
  std::array<char, 65536> chunk;
  record.next_in = const_cast<char*>(data.data());
  record.avail_in = static_cast<unsigned>(data.size());
  int result = BZ_FINISH_OK;
  // All input is handed over at the start, so each round only asks to finish, with an emptied
  // chunk, until the stream end is out.
  while (result != BZ_STREAM_END) {
    record.next_out = chunk.data();
    record.avail_out = static_cast<unsigned>(chunk.size());
    result = BZ2_bzCompress(&record, BZ_FINISH);
    if (result != BZ_FINISH_OK && result != BZ_STREAM_END) {
      BZ2_bzCompressEnd(&record);
      throw std::runtime_error("BZ2_bzCompress failed: " + std::to_string(result));
    }
    // avail_out is the unused rest: 65536 - 65000 leaves 536 bytes to append.
    out.append(chunk.data(), chunk.size() - record.avail_out);
  }
  BZ2_bzCompressEnd(&record);
  return out;
}

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string CompressibleBytes(std::size_t size, std::uint32_t seed) {
  static constexpr std::array<std::string_view, 8> kWords = {
      "tarn ", "patch ", "launcher ", "file ", "stream ", "block ", "game ", "data\n"};
  std::mt19937 generator(seed);
  std::string bytes;
  // Whole words overshoot the size, so the last one is cut.
  bytes.reserve(size + 16);
  while (bytes.size() < size) bytes += kWords[generator() % kWords.size()];
  bytes.resize(size);
  return bytes;
}

}  // namespace tarn::test
