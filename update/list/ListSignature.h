#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// The patch list's detached signature: the 64 raw bytes of an Ed25519
// signature over the exact bytes of files.lst, served beside it.
inline constexpr std::string_view kListSignatureName = "files.lst.sig";

using ListPublicKey = std::array<std::uint8_t, 32>;
using ListSignature = std::array<std::uint8_t, 64>;

// The key as options.ini's PublicKey holds it: the 32 bytes of the Ed25519
// public key in standard base64 with padding, 44 characters.
std::string FormatPublicKey(const ListPublicKey& key);

struct PublicKeyValue {
  std::optional<ListPublicKey> Key;
  std::string Error;  // why there is no key
};

// Reads a PublicKey value; spaces around it are ignored. Anything but one
// well-formed key gives an error naming what is wrong.
PublicKeyValue ParsePublicKey(std::string_view text);

enum class SignatureCheck {
  kValid,
  kMalformed,  // not exactly one signature
  kWrong,      // not made over this list with this key
};

struct SignatureVerdict {
  SignatureCheck Check = SignatureCheck::kWrong;
  std::string Reason;  // empty when valid; else starts "patch list signature invalid"

  bool Valid() const { return Check == SignatureCheck::kValid; }
};

// Checks signature (the bytes as served) against the bytes of the file
// listPath (in the system's form, "\" between levels). A list that cannot be
// read raises EInOutError.
SignatureVerdict VerifyListSignature(const ListPublicKey& key, std::string_view listPath,
                                     std::string_view signature);

}  // namespace tarn
