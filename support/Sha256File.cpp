/*
 * Computes SHA-256 with libsodium. Sha256File feeds a file's chunks to one Sha256Hasher, and
 * Sha256ToHex writes the digest in the form IsSha256Hex accepts.
 */
#include "support/Sha256File.h"

#include <algorithm>

#include "platform/os/Errors.h"
#include "support/FileContent.h"

namespace tarn {

Sha256Hasher::Sha256Hasher() {
  // sodium_init may be called repeatedly; it returns 1 when already done, so only a negative
  // result is a failure.
  if (sodium_init() < 0) throw Exception("The cryptography library cannot start");
  crypto_hash_sha256_init(&state_);
}

void Sha256Hasher::Update(const void* data, std::size_t size) {
  crypto_hash_sha256_update(&state_, static_cast<const unsigned char*>(data), size);
}

// Ends the hash: the state cannot take more data afterwards, so each digest needs a new hasher.
Sha256Digest Sha256Hasher::Final() {
  Sha256Digest digest;
  crypto_hash_sha256_final(&state_, digest.data());
  return digest;
}

Sha256Digest Sha256File(std::string_view path) {
  Sha256Hasher sha;
  ReadFileContent(path,
                  [&sha](const std::uint8_t* data, std::size_t size) { sha.Update(data, size); });
  return sha.Final();
}

std::string Sha256ToHex(const Sha256Digest& digest) {
  // sodium_bin2hex also writes a closing NUL, hence 65 characters for 32 bytes; the NUL is then
  // dropped.
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

bool IsSha256Hex(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace tarn
