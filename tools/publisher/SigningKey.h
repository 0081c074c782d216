#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "update/list/ListSignature.h"

namespace tarn::publish {

// The publisher's Ed25519 key, whose signature launchers with the matching
// PublicKey demand on the patch list. The key file is text: a header line
// and the key's 32-byte seed in base64. Failures raise PublishError naming
// the file.
class SigningKey {
 public:
  // A new key in keyFile, which must not exist yet: created with mode 0600,
  // never over an existing file or through a link.
  static SigningKey Generate(const std::filesystem::path& keyFile);
  // Refuses a file that others than its owner may read.
  static SigningKey Load(const std::filesystem::path& keyFile);

  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;
  ~SigningKey();

  const ListPublicKey& PublicKey() const;
  ListSignature Sign(std::string_view message) const;

 private:
  struct Secret;
  explicit SigningKey(std::unique_ptr<Secret> secret);
  std::unique_ptr<Secret> secret_;
};

}  // namespace tarn::publish
