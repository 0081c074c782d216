#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// The MD5 context of RFC 1321: state words A, B, C, D; the message length in
// bits as two 32-bit words, low word first; the pending partial block.
struct MD5Context {
  std::array<std::uint32_t, 4> State;
  std::array<std::uint32_t, 2> Count;
  std::array<std::uint8_t, 64> Buffer;
};

using MD5Digest = std::array<std::uint8_t, 16>;

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const void* input, std::uint32_t count);
// Pads, returns the digest and clears the context.
MD5Digest MD5Final(MD5Context& context);

// The digest of a file's whole content. A file that cannot be read at all (a
// missing path, a directory, no permission, anything but a regular file)
// gives the digest of empty input, as an empty file does. A read failure part
// way through, or the file shrinking while it is read, raises EInOutError.
MD5Digest DigestFile(std::string_view path);

// 32 lowercase hexadecimal digits, byte 0 first, high nibble first.
std::string DigestToHex(const MD5Digest& digest);

// Digests are hexadecimal numbers: letter case carries no meaning.
bool SameDigest(std::string_view a, std::string_view b);

}  // namespace tarn
