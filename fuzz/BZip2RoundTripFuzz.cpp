// Whatever libbz2 compresses, the fast decoder must take and give back: the
// first byte picks the level (1 to 9), the second how many times the rest is
// repeated (1 to 4, so that larger levels fill more than one block), and the
// rest is the data. A decline here is speed lost for every player.

#include <bzlib.h>

#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "update/bzip2/BZip2Decoder.h"

namespace {

constexpr int kLevels = 9;
constexpr int kMostCopies = 4;

std::string Compress(const std::string& data, int level) {
  // libbz2's bound for the output: 1% more than the input and 600 bytes.
  std::string compressed(data.size() + data.size() / 100 + 600, '\0');
  auto length = static_cast<unsigned>(compressed.size());
  const int result =
      BZ2_bzBuffToBuffCompress(compressed.data(), &length, const_cast<char*>(data.data()),
                               static_cast<unsigned>(data.size()), level, 0, 0);
  tarn::fuzz::Expect(result == BZ_OK, "libbz2 compresses the input");
  compressed.resize(length);
  return compressed;
}

std::string DecodeAll(const std::string& compressed) {
  tarn::fuzz::TMemoryStream source(compressed);
  tarn::TBZip2Decoder decoder(source, nullptr);
  std::string out;
  std::string chunk(65536, '\0');
  while (const std::size_t got = decoder.Read(chunk.data(), chunk.size()))
    out.append(chunk, 0, got);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarn::fuzz::Expect;
  if (size < 2) return 0;
  const int level = 1 + data[0] % kLevels;
  const int copies = 1 + data[1] % kMostCopies;
  const std::string_view piece(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string input;
  for (int i = 0; i < copies; ++i) input += piece;
  const std::string compressed = Compress(input, level);
  try {
    Expect(DecodeAll(compressed) == input, "the fast decoder gives back what libbz2 compressed");
  } catch (const tarn::EBZip2Declined& declined) {
    Expect(false,
           std::string("the fast decoder takes what libbz2 writes, not: ") + declined.Text());
  }
  return 0;
}
