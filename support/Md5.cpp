/*
 * Computes MD5 digests piece by piece and turns them into text or compares them. MD5Init sets the
 * starting state, MD5Update may then run any number of times, and MD5Final ends the message; the
 * split into pieces does not change the digest. Transform does the mixing through the Step
 * helpers, on whole 64-byte blocks only, so MD5Update keeps a shorter rest in the context's Buffer
 * until later input or the padding completes it. The bit count in the context gives both the fill
 * of Buffer and the length that ends the message.
 */
#include "support/Md5.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

namespace tarn {

namespace {

// Bytes 78 56 34 12 give 0x12345678 on either kind of machine. The copy through memcpy matters
// because Transform reads straight from the caller's input, which may start at an unaligned
// address.
std::uint32_t LoadLittleEndian(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  } else {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  }
}

// The inverse of LoadLittleEndian: 0x12345678 is stored as 78 56 34 12.
void StoreLittleEndian(std::uint8_t* p, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// One step: a = b + ((a + f + x + t) <<< s). The message word and constant are
// added first because they do not wait for the previous step's result.
template <int S>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t f, std::uint32_t xt) {
  a = std::rotl(a + xt + f, S) + b;
}

// Picks each bit from c where b has a 1 and from d where it has a 0, the same as (b & c) | (~b &
// d) with one operation less.
template <int S>
inline void FF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               std::uint32_t t) {
  Step<S>(a, b, d ^ (b & (c ^ d)), x + t);
}

// (b & d) | (c & ~d) as a sum of two disjoint parts, so that c & ~d is added
// before b is known.
template <int S>
inline void GG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               std::uint32_t t) {
  a += x + t + (c & ~d);
  a = std::rotl(a + (b & d), S) + b;
}

template <int S>
inline void HH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               std::uint32_t t) {
  Step<S>(a, b, b ^ c ^ d, x + t);
}

template <int S>
inline void II(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
               std::uint32_t t) {
  Step<S>(a, b, c ^ (b | ~d), x + t);
}

// Transforms blocks whole 64-byte blocks straight from the input.
void Transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* input, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Zero blocks leave the state as it was; MD5Update relies on this when nothing but a partial
  // block follows.
  for (; blocks > 0; --blocks, input += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(input + 4 * i);
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    // The four variables change places from step to step, so each step builds on the word just
    // computed and the order of the calls is part of the result. This round takes the message
    // words in sequence.
    FF<7>(a, b, c, d, x[0], 0xd76aa478);
    FF<12>(d, a, b, c, x[1], 0xe8c7b756);
    FF<17>(c, d, a, b, x[2], 0x242070db);
    FF<22>(b, c, d, a, x[3], 0xc1bdceee);
    FF<7>(a, b, c, d, x[4], 0xf57c0faf);
    FF<12>(d, a, b, c, x[5], 0x4787c62a);
    FF<17>(c, d, a, b, x[6], 0xa8304613);
    FF<22>(b, c, d, a, x[7], 0xfd469501);
    FF<7>(a, b, c, d, x[8], 0x698098d8);
    FF<12>(d, a, b, c, x[9], 0x8b44f7af);
    FF<17>(c, d, a, b, x[10], 0xffff5bb1);
    FF<22>(b, c, d, a, x[11], 0x895cd7be);
    FF<7>(a, b, c, d, x[12], 0x6b901122);
    FF<12>(d, a, b, c, x[13], 0xfd987193);
    FF<17>(c, d, a, b, x[14], 0xa679438e);
    FF<22>(b, c, d, a, x[15], 0x49b40821);

    // From here the rounds stride through the words modulo 16: by 5 from x[1], then by 3 from
    // x[5], then by 7 from x[0]. Each round uses every word once.
    GG<5>(a, b, c, d, x[1], 0xf61e2562);
    GG<9>(d, a, b, c, x[6], 0xc040b340);
    GG<14>(c, d, a, b, x[11], 0x265e5a51);
    GG<20>(b, c, d, a, x[0], 0xe9b6c7aa);
    GG<5>(a, b, c, d, x[5], 0xd62f105d);
    GG<9>(d, a, b, c, x[10], 0x02441453);
    GG<14>(c, d, a, b, x[15], 0xd8a1e681);
    GG<20>(b, c, d, a, x[4], 0xe7d3fbc8);
    GG<5>(a, b, c, d, x[9], 0x21e1cde6);
    GG<9>(d, a, b, c, x[14], 0xc33707d6);
    GG<14>(c, d, a, b, x[3], 0xf4d50d87);
    GG<20>(b, c, d, a, x[8], 0x455a14ed);
    GG<5>(a, b, c, d, x[13], 0xa9e3e905);
    GG<9>(d, a, b, c, x[2], 0xfcefa3f8);
    GG<14>(c, d, a, b, x[7], 0x676f02d9);
    GG<20>(b, c, d, a, x[12], 0x8d2a4c8a);

    HH<4>(a, b, c, d, x[5], 0xfffa3942);
    HH<11>(d, a, b, c, x[8], 0x8771f681);
    HH<16>(c, d, a, b, x[11], 0x6d9d6122);
    HH<23>(b, c, d, a, x[14], 0xfde5380c);
    HH<4>(a, b, c, d, x[1], 0xa4beea44);
    HH<11>(d, a, b, c, x[4], 0x4bdecfa9);
    HH<16>(c, d, a, b, x[7], 0xf6bb4b60);
    HH<23>(b, c, d, a, x[10], 0xbebfbc70);
    HH<4>(a, b, c, d, x[13], 0x289b7ec6);
    HH<11>(d, a, b, c, x[0], 0xeaa127fa);
    HH<16>(c, d, a, b, x[3], 0xd4ef3085);
    HH<23>(b, c, d, a, x[6], 0x04881d05);
    HH<4>(a, b, c, d, x[9], 0xd9d4d039);
    HH<11>(d, a, b, c, x[12], 0xe6db99e5);
    HH<16>(c, d, a, b, x[15], 0x1fa27cf8);
    HH<23>(b, c, d, a, x[2], 0xc4ac5665);

    II<6>(a, b, c, d, x[0], 0xf4292244);
    II<10>(d, a, b, c, x[7], 0x432aff97);
    II<15>(c, d, a, b, x[14], 0xab9423a7);
    II<21>(b, c, d, a, x[5], 0xfc93a039);
    II<6>(a, b, c, d, x[12], 0x655b59c3);
    II<10>(d, a, b, c, x[3], 0x8f0ccc92);
    II<15>(c, d, a, b, x[10], 0xffeff47d);
    II<21>(b, c, d, a, x[1], 0x85845dd1);
    II<6>(a, b, c, d, x[8], 0x6fa87e4f);
    II<10>(d, a, b, c, x[15], 0xfe2ce6e0);
    II<15>(c, d, a, b, x[6], 0xa3014314);
    II<21>(b, c, d, a, x[13], 0x4e0811a1);
    II<6>(a, b, c, d, x[4], 0xf7537e82);
    II<10>(d, a, b, c, x[11], 0xbd3af235);
    II<15>(c, d, a, b, x[2], 0x2ad7d2bb);
    II<21>(b, c, d, a, x[9], 0xeb86d391);

    // The values from before the block are added back, which chains this block to all earlier
    // ones.
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state = {a, b, c, d};
}

}  // namespace

// Buffer may stay unset: Count of zero marks it as empty, and its bytes are written before
// Transform reads them.
void MD5Init(MD5Context& context) {
  context.State = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  context.Count = {0, 0};
}

// Fills the pending block first, then transforms whole blocks in place, then keeps the tail. With
// 10 bytes pending and 150 given, 54 complete the block, 64 go directly and 32 stay in Buffer.
void MD5Update(MD5Context& context, const void* input, std::uint32_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(input);
  // Bits to bytes, modulo 64: the fill of Buffer before this call, so it must be read before Count
  // grows.
  std::uint32_t index = (context.Count[0] >> 3) & 0x3f;
  const std::uint32_t bits = count << 3;
  context.Count[0] += bits;
  // A sum smaller than what was added means the low word wrapped. The shift by 3 also drops the
  // top three bits of count, which the next line carries over: 0x20000000 bytes add 0 to the low
  // word and 1 to the high one.
  if (context.Count[0] < bits) ++context.Count[1];
  context.Count[1] += count >> 29;

  std::uint32_t done = 0;
  const std::uint32_t partLength = 64 - index;
  if (count >= partLength) {
    std::memcpy(context.Buffer.data() + index, bytes, partLength);
    Transform(context.State, context.Buffer.data(), 1);
    done = partLength;
    const std::uint32_t wholeBlocks = (count - done) / 64;
    Transform(context.State, bytes + done, wholeBlocks);
    done += wholeBlocks * 64;
    index = 0;
  }
  // The rest is under 64 bytes, so it fits. An empty input copies nothing.
  if (count > done) std::memcpy(context.Buffer.data() + index, bytes + done, count - done);
}

MD5Digest MD5Final(MD5Context& context) {
  // The length is saved before padding, because the padding goes through MD5Update and raises
  // Count too.
  std::uint8_t bits[8];
  StoreLittleEndian(bits, context.Count[0]);
  StoreLittleEndian(bits + 4, context.Count[1]);

  static constexpr std::uint8_t kPadding[64] = {0x80};
  const std::uint32_t index = (context.Count[0] >> 3) & 0x3f;
  // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 pending, 53 are added (3 + 53 + 8
  // = 64); with 60 pending, 60 are added and a second block is filled (128). At exactly 56 a full
  // 64 go in, since the 0x80 byte is required.
  MD5Update(context, kPadding, index < 56 ? 56 - index : 120 - index);
  MD5Update(context, bits, sizeof bits);

  MD5Digest digest;
  for (std::size_t i = 0; i < 4; ++i) StoreLittleEndian(digest.data() + 4 * i, context.State[i]);
  std::memset(&context, 0, sizeof context);
  return digest;
}

std::string DigestToHex(const MD5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

// Texts of different length are unequal. The cast keeps bytes above 0x7F from reaching tolower as
// negative values.
bool SameDigest(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace tarn
