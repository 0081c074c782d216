#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tarn::publish {

struct CompressedCopy {
  std::string digest;  // of the content read, as the list writes it
  std::string sha256;  // the same, lowercase hexadecimal
  std::uint64_t compressedSize = 0;
  std::string copySha256;  // of the compressed bytes written
};

// Compresses source into target as one bzip2 stream and digests the same
// bytes on the way, so that digests and copy always agree. onRead hears of
// every piece read.
CompressedCopy CompressFile(const std::filesystem::path& source,
                            const std::filesystem::path& target,
                            const std::function<void(std::size_t)>& onRead);

}  // namespace tarn::publish
