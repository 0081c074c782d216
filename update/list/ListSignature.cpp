/*
 * Converts Ed25519 public keys to and from base64 text and checks a detached signature over a
 * patch list's raw bytes. Bad key text and a bad signature come back as values that carry a
 * reason, while a library that cannot start or a list that cannot be read throws. Both conversions
 * and the check start libsodium first, so callers need no set-up step of their own.
 */
#include "update/list/ListSignature.h"

#include <sodium.h>

#include "platform/os/Errors.h"
#include "platform/os/FileReader.h"

namespace tarn {
namespace {

constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

// sodium_init returns 1 when the library is already running, so only a negative result is a
// failure and repeated calls do no harm.
void StartSodium() {
  if (sodium_init() < 0) throw Exception("The cryptography library cannot start");
}

// Strips spaces and tabs only; a line break stays and counts towards the length. For "  ab " first
// is 2 and the last kept index is 3, so 3 - 2 + 1 = 2 characters remain.
std::string_view TrimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

SignatureVerdict Refused(SignatureCheck check, std::string_view why) {
  return {check, "patch list signature invalid: " + std::string(why)};
}

}  // namespace

std::string FormatPublicKey(const ListPublicKey& key) {
  StartSodium();
  // The encoded length includes the terminating NUL: 32 bytes make 44 characters, so the buffer
  // holds 45.
  std::string text(sodium_base64_ENCODED_LEN(key.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), key.data(), key.size(), kBase64);
  text.pop_back();  // the terminating NUL
  return text;
}

PublicKeyValue ParsePublicKey(std::string_view text) {
  StartSodium();
  const std::string_view value = TrimSpaces(text);
  const std::size_t expected = sodium_base64_ENCODED_LEN(ListPublicKey().size(), kBase64) - 1;
  if (value.empty()) return {std::nullopt, "PublicKey is empty"};
  if (value.size() != expected) {
    return {std::nullopt, "PublicKey must be " + std::to_string(expected) +
                              " characters of base64, not " + std::to_string(value.size())};
  }
  ListPublicKey key;
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder can succeed on text it consumed only partly, so end must be
  // checked too. The length check catches a short key: 44 characters ending in "==" decode to just
  // 31 bytes.
  if (sodium_base642bin(key.data(), key.size(), value.data(), value.size(), nullptr, &length, &end,
                        kBase64) != 0 ||
      end != value.data() + value.size() || length != key.size()) {
    return {std::nullopt, "PublicKey is not a base64 Ed25519 public key"};
  }
  return {key, {}};
}

SignatureVerdict VerifyListSignature(const ListPublicKey& key, std::string_view listPath,
                                     std::string_view signaturePath) {
  StartSodium();
  int error = 0;
  const auto signature = ReadWholeFile(signaturePath, error);
  if (!signature) {
    return Refused(IsNotFoundError(error) ? SignatureCheck::kMissing : SignatureCheck::kMalformed,
                   "cannot read the signature: " + SysErrorMessage(error));
  }
  // The verify call takes no signature length and reads 64 bytes, so the size must be settled
  // before it.
  if (signature->size() != ListSignature().size()) {
    return Refused(SignatureCheck::kMalformed,
                   "the signature has " + std::to_string(signature->size()) + " bytes, not " +
                       std::to_string(ListSignature().size()));
  }
  const auto list = ReadWholeFile(listPath, error);
  if (!list) throw EFOpenError(listPath, error);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(list->data()),
                                  list->size(), key.data()) != 0) {
    return Refused(SignatureCheck::kWrong, "the list was not signed with the configured key");
  }
  return {SignatureCheck::kValid, {}};
}

}  // namespace tarn
