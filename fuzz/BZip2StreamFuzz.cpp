// A downloaded .bz2 copy as extraction reads it, from memory.

#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "update/bzip2/BZip2Stream.h"

namespace {

// A few bytes can stand for many megabytes: enough output to pass a block
// boundary or two, not so much that one input takes seconds.
constexpr std::size_t kMaxOutput = 2 * 1024 * 1024;
constexpr std::size_t kChunk = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarn::fuzz::Expect;
  tarn::fuzz::TMemoryStream source(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    tarn::TBZDecompressionStream stream(source);
    std::string first(kChunk, '\0');
    const std::size_t firstSize = stream.Read(first.data(), first.size());
    first.resize(firstSize);
    std::string chunk(kChunk, '\0');
    std::size_t total = firstSize;
    while (total < kMaxOutput) {
      const std::size_t got = stream.Read(chunk.data(), chunk.size());
      total += got;
      Expect(stream.Position() == static_cast<std::int64_t>(total), "Position counts output");
      if (got < chunk.size()) break;
    }
    // Rewound, the stream gives the same bytes again.
    stream.SetPosition(0);
    std::string again(firstSize, '\0');
    Expect(stream.Read(again.data(), again.size()) == firstSize && again == first,
           "a rewound stream repeats itself");
  } catch (const tarn::EBZip2Error&) {
  }
  return 0;
}
