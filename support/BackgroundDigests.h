#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Mutex.h"
#include "support/Md5.h"
#include "support/Sha256File.h"

namespace tarn {

// MD5, and SHA-256 when asked, of a stream of pieces, computed on a thread
// of its own so that a producer bound to one core (bzip2 unpacking) does not
// pay for it. Pieces are copied; at most a few are held at once, after which
// Add waits. The first kDigestedInline bytes are digested in Add itself, and
// the thread starts only for a stream longer than that: most files of a game
// are small, and a thread costs more to start than their digests (under Wine
// several milliseconds, more than a megabyte's digest).
class TBackgroundDigests {
 public:
  struct Hex {
    std::string Md5;     // 32 lowercase hexadecimal digits
    std::string Sha256;  // 64 of them; empty when not asked for
  };

  explicit TBackgroundDigests(bool withSha256 = false);
  ~TBackgroundDigests();
  TBackgroundDigests(const TBackgroundDigests&) = delete;
  TBackgroundDigests& operator=(const TBackgroundDigests&) = delete;

  void Add(const char* data, std::size_t size);
  // The digests of everything added.
  Hex Finish();

  static constexpr std::size_t kDigestedInline = 1024 * 1024;

 private:
  void Digest();
  void Update(const char* data, std::size_t size);

  TMutex mutex_;
  TConditionVariable changed_;
  std::deque<std::vector<char>> pending_;
  std::vector<std::vector<char>> spare_;
  bool finished_ = false;
  MD5Context context_{};
  std::optional<Sha256Hasher> sha256_;
  std::size_t digestedInline_ = 0;
  std::thread thread_;  // started by the first piece past kDigestedInline
};

}  // namespace tarn
