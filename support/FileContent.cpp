#include "support/FileContent.h"

#include <algorithm>
#include <memory>

#include "platform/os/Errors.h"
#include "platform/os/FileReader.h"

namespace tarn {
namespace {

// Large enough to keep system calls rare, small enough to stay in the cache
// between the read and the hashing.
constexpr std::size_t kChunkSize = 256 * 1024;

}  // namespace

void ReadFileContent(
    std::string_view path,
    const std::function<void(const std::uint8_t* data, std::size_t size)>& consume) {
  TFileReader file(path);
  if (!file.IsOpen()) return;
  const std::uint64_t size = file.Size();
  const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunkSize));
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunk);
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk));
    const std::size_t got = file.ReadSome(buffer.get(), want);
    if (got == 0) throw EReadError();
    consume(buffer.get(), got);
    left -= got;
  }
}

}  // namespace tarn
