#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/Md5.h"

namespace tarn {

// MD5 of a stream of pieces, computed on a thread of its own so that a
// producer bound to one core (bzip2 unpacking) does not pay for it. Pieces are
// copied; at most a few are held at once, after which Add waits.
class TBackgroundMd5 {
 public:
  TBackgroundMd5();
  ~TBackgroundMd5();
  TBackgroundMd5(const TBackgroundMd5&) = delete;
  TBackgroundMd5& operator=(const TBackgroundMd5&) = delete;

  void Add(const char* data, std::size_t size);
  // The digest of everything added, as 32 lowercase hexadecimal digits.
  std::string FinishHex();

 private:
  void Digest();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> pending_;
  std::vector<std::vector<char>> spare_;
  bool finished_ = false;
  MD5Context context_{};
  std::thread thread_;
};

}  // namespace tarn
