#include "update/install/LocalDigests.h"

#include <algorithm>

#include "platform/os/Paths.h"
#include "support/Md5.h"

namespace tarn {

TLocalDigests::TLocalDigests(std::vector<std::string> paths)
    : paths_(std::move(paths)), slots_(paths_.size()) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than files; an empty list starts none.
  const std::size_t count = std::min(cores, paths_.size());
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

TLocalDigests::~TLocalDigests() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Each worker finishes the file in hand before it sees stopping_.
  for (auto& worker : workers_) worker.join();
}

void TLocalDigests::Work() {
  for (;;) {
    std::size_t index = 0;
    {
      const std::lock_guard lock(mutex_);
      if (stopping_ || next_ == paths_.size()) return;
      index = next_++;
    }
    Slot slot;
    try {
      slot.Found.Exists = FileExists(paths_[index]);
      if (slot.Found.Exists) slot.Found.Md5 = DigestToHex(DigestFile(paths_[index]));
    } catch (...) {
      slot.Error = std::current_exception();
    }
    slot.Done = true;
    {
      const std::lock_guard lock(mutex_);
      slots_[index] = std::move(slot);
    }
    done_.NotifyAll();
  }
}

TLocalDigests::Result TLocalDigests::Get(std::size_t index) {
  std::unique_lock lock(mutex_);
  done_.Wait(lock, [&] { return slots_[index].Done; });
  if (slots_[index].Error) std::rethrow_exception(slots_[index].Error);
  return slots_[index].Found;
}

}  // namespace tarn
