#pragma once

#include <unistd.h>

#include <utility>

namespace tarn {

// Owns an open file descriptor (or -1) and closes it when dropped.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

  int Get() const { return fd_; }
  // Hands the descriptor over, for a close whose result matters.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace tarn
