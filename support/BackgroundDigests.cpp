/*
 * Feeds a byte stream to MD5 and optionally SHA-256, first on the caller's thread and, past a set
 * amount, on a worker. Add queues copied pieces, Digest takes them out in order, and spent buffers
 * return through spare_ for reuse. One condition variable signals both room in the queue and work
 * or the end of input. The digest contexts need no lock, because Finish reads them only after
 * joining the worker.
 */
#include "support/BackgroundDigests.h"

namespace tarn {
namespace {
constexpr std::size_t kMaxPending = 8;
}

TBackgroundDigests::TBackgroundDigests(bool withSha256) {
  MD5Init(context_);
  if (withSha256) sha256_.emplace();
}

TBackgroundDigests::~TBackgroundDigests() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.NotifyAll();
  if (thread_.joinable()) thread_.join();
}

void TBackgroundDigests::Add(const char* data, std::size_t size) {
  if (!thread_.joinable()) {
    // The subtraction cannot wrap, since digestedInline_ never exceeds kDigestedInline. With
    // 1,000,000 bytes done, 48,576 remain, so a 50,000-byte piece starts the thread.
    if (size <= kDigestedInline - digestedInline_) {
      digestedInline_ += size;
      return Update(data, size);
    }
    thread_ = std::thread([this] { Digest(); });
  }
  std::unique_lock lock(mutex_);
  changed_.Wait(lock, [this] { return pending_.size() < kMaxPending; });
  std::vector<char> piece;
  if (!spare_.empty()) {
    piece = std::move(spare_.back());
    spare_.pop_back();
  }
  piece.assign(data, data + size);
  pending_.push_back(std::move(piece));
  lock.unlock();
  changed_.NotifyAll();
}

void TBackgroundDigests::Digest() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.Wait(lock, [this] { return !pending_.empty() || finished_; });
    // finished_ alone does not end the loop: pieces still queued are digested first.
    if (pending_.empty()) return;
    std::vector<char> piece = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    changed_.NotifyAll();
    Update(piece.data(), piece.size());
    lock.lock();
    spare_.push_back(std::move(piece));
  }
}

void TBackgroundDigests::Update(const char* data, std::size_t size) {
  MD5Update(context_, data, static_cast<std::uint32_t>(size));
  if (sha256_) sha256_->Update(data, size);
}

TBackgroundDigests::Hex TBackgroundDigests::Finish() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.NotifyAll();
  if (thread_.joinable()) thread_.join();
  Hex hex{DigestToHex(MD5Final(context_)), {}};
  if (sha256_) hex.Sha256 = Sha256ToHex(sha256_->Final());
  return hex;
}

}  // namespace tarn
