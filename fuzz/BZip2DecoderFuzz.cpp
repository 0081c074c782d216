// A downloaded .bz2 copy as the fast decoder reads it: whatever it hands out,
// libbz2 must hand out too, byte for byte, and a stream it finishes libbz2
// must finish without a fault.

#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "update/bzip2/BZip2Decoder.h"
#include "update/bzip2/BZip2Stream.h"

namespace {

// A few bytes can stand for many megabytes: enough output to pass a block
// boundary or two, not so much that one input takes seconds.
constexpr std::size_t kMaxOutput = 4 * 1024 * 1024;

struct Output {
  std::string Bytes;
  bool Finished = false;  // the stream ended within kMaxOutput
};

template <typename TDecoder>
Output ReadUpToLimit(TDecoder& decoder) {
  Output out;
  std::string chunk(65536, '\0');
  while (out.Bytes.size() < kMaxOutput) {
    const std::size_t got = decoder.Read(chunk.data(), chunk.size());
    out.Bytes.append(chunk.data(), got);
    if (got < chunk.size()) {
      out.Finished = true;
      break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarn::fuzz::Expect;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Output ours;
  try {
    tarn::fuzz::TMemoryStream source(input);
    tarn::TBZip2Decoder decoder(source, nullptr);
    ours = ReadUpToLimit(decoder);
  } catch (const tarn::EBZip2Declined&) {
  }

  Output library;
  bool libraryFailed = false;
  tarn::fuzz::TMemoryStream source(input);
  tarn::TBZDecompressionStream decoder(source);
  try {
    library = ReadUpToLimit(decoder);
    library.Finished = library.Finished && decoder.EndOfStreamReached();
  } catch (const tarn::EBZip2Error&) {
    libraryFailed = true;
  }
  // libbz2 drops what a failing call had unpacked, so compare what both have.
  const std::size_t common = std::min(library.Bytes.size(), ours.Bytes.size());
  Expect(library.Bytes.compare(0, common, ours.Bytes, 0, common) == 0,
         "libbz2 hands out what the fast decoder did");
  if (ours.Finished) {
    Expect(!libraryFailed && library.Finished && library.Bytes == ours.Bytes,
           "libbz2 finishes a stream the fast decoder finished");
  }
  return 0;
}
