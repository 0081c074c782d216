#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 over data given piece by piece.
class Sha256Hasher {
 public:
  Sha256Hasher();
  void Update(const void* data, std::size_t size);
  Sha256Digest Final();

 private:
  crypto_hash_sha256_state state_;
};

// The SHA-256 of a file's whole content, read in large chunks. Follows
// DigestFile: a path that cannot be opened as a regular file gives the digest
// of empty input; a read failure part way through, or the file shrinking
// while it is read, raises EInOutError.
Sha256Digest Sha256File(std::string_view path);

// 64 lowercase hexadecimal digits.
std::string Sha256ToHex(const Sha256Digest& digest);

// Whether text is 64 lowercase hexadecimal digits, the form the list writes.
bool IsSha256Hex(std::string_view text);

}  // namespace tarn
