/*
 * Makes, stores, loads and uses the Ed25519 key that signs the patch list. Generate draws a random
 * seed and writes it to a new key file, Load reads such a file back, and both derive the key pair
 * from the seed, so the seed is all the file has to hold. Both start libsodium first, and a key
 * comes only from one of them, so Sign can count on it. Buffers holding the seed or its text are
 * wiped when they go out of scope.
 */
#include "tools/publisher/SigningKey.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "tools/publisher/FileHandle.h"
#include "tools/publisher/PublishErrors.h"

namespace tarn::publish {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "tarn-publish signing key 1";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;
constexpr std::size_t kLargestKeyFile = 4096;

// sodium_init returns 1 when it has run before, so calling this again is harmless; only a negative
// result is a failure.
void StartSodium() {
  if (sodium_init() < 0) throw PublishError("the cryptography library cannot start");
}

[[noreturn]] void Refuse(const fs::path& keyFile, std::string_view why) {
  throw PublishError("the key file " + keyFile.string() + " " + std::string(why));
}

// Clears what it holds when it goes, so that the key lingers nowhere.
struct WipedText {
  std::string text;
  ~WipedText() { sodium_memzero(text.data(), text.size()); }
};

}  // namespace

// Lives on the heap behind a unique_ptr, so that moving a SigningKey passes on a pointer and
// leaves no second copy of the secret bytes. The seed must be filled before Derive is called.
struct SigningKey::Secret {
  unsigned char seed[crypto_sign_SEEDBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  ListPublicKey publicKey;

  ~Secret() {
    sodium_memzero(seed, sizeof seed);
    sodium_memzero(secretKey, sizeof secretKey);
  }
  void Derive() { crypto_sign_seed_keypair(publicKey.data(), secretKey, seed); }
};

// The special members are defined here because the header only declares Secret, and unique_ptr
// needs the full type to delete it. A key that was moved from holds null and must not be used to
// sign.
SigningKey::SigningKey(std::unique_ptr<Secret> secret) : secret_(std::move(secret)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

const ListPublicKey& SigningKey::PublicKey() const { return secret_->publicKey; }

ListSignature SigningKey::Sign(std::string_view message) const {
  ListSignature signature;
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret_->secretKey);
  return signature;
}

SigningKey SigningKey::Generate(const fs::path& keyFile) {
  StartSodium();
  auto secret = std::make_unique<Secret>();
  randombytes_buf(secret->seed, sizeof secret->seed);
  secret->Derive();

  WipedText content{std::string(kHeader) + "\n"};
  // A 32-byte seed takes 44 base64 characters, and the encoded length counts the closing NUL too,
  // so the string has 45 until pop_back drops it.
  WipedText encoded{std::string(sodium_base64_ENCODED_LEN(sizeof secret->seed, kBase64), '\0')};
  sodium_bin2base64(encoded.text.data(), encoded.text.size(), secret->seed, sizeof secret->seed,
                    kBase64);
  encoded.text.pop_back();
  content.text += encoded.text + "\n";

  // O_EXCL also refuses a link, even one that leads nowhere.
  const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) Refuse(keyFile, "exists already; a key is never overwritten");
  if (fd < 0) Refuse(keyFile, "cannot be created: " + std::generic_category().message(errno));
  try {
    // Exactly 0600, whatever the umask.
    if (::fchmod(fd, 0600) != 0 ||
        ::write(fd, content.text.data(), content.text.size()) !=
            static_cast<ssize_t>(content.text.size()) ||
        ::fsync(fd) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot write " + keyFile.string());
    }
  } catch (...) {
    ::close(fd);
    ::unlink(keyFile.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    ::unlink(keyFile.c_str());
    throw std::system_error(errno, std::generic_category(), "cannot write " + keyFile.string());
  }
  return SigningKey(std::move(secret));
}

SigningKey SigningKey::Load(const fs::path& keyFile) {
  StartSodium();
  FileHandle file = FileHandle::OpenForReading(keyFile);
  struct stat status {};
  if (::stat(keyFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    Refuse(keyFile, "is not a regular file");
  }
  // Any permission bit for group or others is enough to refuse: 0600 passes, 0640 leaves 040 and
  // does not.
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    Refuse(keyFile, "may be read by others (mode " + std::string(mode) + "); chmod 600 it");
  }
  // One byte more than allowed: a file of 4096 bytes leaves room in the buffer, while a larger one
  // fills it and is refused.
  WipedText content{std::string(kLargestKeyFile + 1, '\0')};
  std::size_t size = 0;
  while (const std::size_t n =
             file.Read(std::span(content.text.data() + size, content.text.size() - size))) {
    size += n;
    if (size == content.text.size()) Refuse(keyFile, "is too large to be a key");
  }
  const std::string_view text(content.text.data(), size);
  const std::string_view header = text.substr(0, text.find('\n'));
  if (header != kHeader) Refuse(keyFile, "is not a tarn-publish signing key");
  // Without a line end after the header, header.size() + 1 lies past the end and substr would
  // throw; min makes the key line empty instead, which is refused below as damaged.
  std::string_view encoded = text.substr(std::min(text.size(), header.size() + 1));
  while (!encoded.empty() && (encoded.back() == '\n' || encoded.back() == '\r')) {
    encoded.remove_suffix(1);
  }
  auto secret = std::make_unique<Secret>();
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder may stop early at a foreign character and still report
  // success, so end must be checked as well. The length check refuses a valid base64 text that is
  // shorter than a seed.
  if (sodium_base642bin(secret->seed, sizeof secret->seed, encoded.data(), encoded.size(), nullptr,
                        &length, &end, kBase64) != 0 ||
      end != encoded.data() + encoded.size() || length != sizeof secret->seed) {
    Refuse(keyFile, "is damaged: its key line is not a base64 key");
  }
  secret->Derive();
  return SigningKey(std::move(secret));
}

}  // namespace tarn::publish
