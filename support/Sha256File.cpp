#include "support/Sha256File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::size_t ReadSome(int fd, std::uint8_t* buffer, std::size_t count) {
  while (true) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw EInOutError(errno);
  }
}

// Feeds exactly the file's size at opening to consume, chunk by chunk; a
// path that is no regular file feeds nothing.
template <class Consume>
void ReadWholeFile(std::string_view path, Consume&& consume) {
  // Non-blocking, so that a named pipe in the way cannot stall the open.
  const Descriptor file(
      ::open(ToNativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunkSize));
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunk);
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk));
    const std::size_t got = ReadSome(file.Get(), buffer.get(), want);
    if (got == 0) throw EReadError();
    consume(buffer.get(), got);
    left -= got;
  }
}

}  // namespace

Sha256Hasher::Sha256Hasher() {
  if (sodium_init() < 0) throw Exception("The cryptography library cannot start");
  crypto_hash_sha256_init(&state_);
}

void Sha256Hasher::Update(const void* data, std::size_t size) {
  crypto_hash_sha256_update(&state_, static_cast<const unsigned char*>(data), size);
}

Sha256Digest Sha256Hasher::Final() {
  Sha256Digest digest;
  crypto_hash_sha256_final(&state_, digest.data());
  return digest;
}

Sha256Digest Sha256File(std::string_view path) {
  Sha256Hasher sha;
  ReadWholeFile(path, [&](const std::uint8_t* data, std::size_t size) { sha.Update(data, size); });
  return sha.Final();
}

FileDigests DigestFileMd5Sha256(std::string_view path) {
  Sha256Hasher sha;
  MD5Context md5;
  MD5Init(md5);
  ReadWholeFile(path, [&](const std::uint8_t* data, std::size_t size) {
    sha.Update(data, size);
    MD5Update(md5, data, static_cast<std::uint32_t>(size));
  });
  return FileDigests{MD5Final(md5), sha.Final()};
}

std::string Sha256ToHex(const Sha256Digest& digest) {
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
