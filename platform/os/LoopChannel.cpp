#include "platform/os/LoopChannel.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace tarn {
namespace {

// How long the worker spins for an answer before it sleeps.
constexpr auto kWorkerSpin = std::chrono::microseconds(50);
// How long the loop thread looks for the next hand-over once it served one.
constexpr auto kLoopIdleSpin = std::chrono::microseconds(50);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

void TLoopChannel::Synchronize(void (*call)(void*), void* context) {
  std::lock_guard caller(callers_);
  std::uint32_t sequence = 0;
  {
    std::lock_guard lock(mutex_);
    call_ = call;
    context_ = context;
    error_ = nullptr;
    sequence = requested_.load(std::memory_order_relaxed) + 1;
    requested_.store(sequence);
  }
  loopWake_.NotifyOne();

  const auto spinUntil = Clock::now() + kWorkerSpin;
  bool done = false;
  for (unsigned i = 0; !done; ++i) {
    if (completed_.load(std::memory_order_acquire) == sequence) {
      done = true;
    } else if ((i & 63) == 63 && Clock::now() > spinUntil) {
      break;
    } else {
      CpuRelax();
    }
  }
  if (!done) {
    // A condition variable rather than the atomic's own wait: where the
    // system has no futex (Windows), the library's emulation of that wait
    // can miss the notification and leave the worker asleep for good.
    sleeping_.store(true);
    std::unique_lock lock(mutex_);
    workerWake_.Wait(lock, [&] { return completed_.load() == sequence; });
    sleeping_.store(false, std::memory_order_relaxed);
  }
  std::exception_ptr error;
  {
    std::lock_guard lock(mutex_);
    error = std::exchange(error_, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

void TLoopChannel::Post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  posted_.push_back({Clock::now() + kFrame, std::move(fn)});
}

bool TLoopChannel::RequestPending() const { return requested_.load() != completed_.load(); }

void TLoopChannel::ServeRequest() {
  void (*call)(void*) = nullptr;
  void* context = nullptr;
  std::uint32_t request = 0;
  {
    std::lock_guard lock(mutex_);
    request = requested_.load();
    call = call_;
    context = context_;
  }
  std::exception_ptr error;
  try {
    call(context);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);  // the worker alone holds it from here
  }
  completed_.store(request);
  if (sleeping_.load()) {
    // Taken and let go so the worker is either before its check, and sees
    // the completion, or inside its wait, and gets the notification.
    { const std::lock_guard lock(mutex_); }
    workerWake_.NotifyOne();
  }
}

void TLoopChannel::RunDuePosts() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // Every post waits the same frame, so the due ones come first, in order.
    const auto later = std::find_if(posted_.begin(), posted_.end(),
                                    [now](const Posted& p) { return p.Due > now; });
    for (auto it = posted_.begin(); it != later; ++it) due.push_back(std::move(it->Fn));
    posted_.erase(posted_.begin(), later);
  }
  for (auto& fn : due) fn();
}

void TLoopChannel::Sleep() {
  std::unique_lock lock(mutex_);
  auto wakeAt = Clock::now() + kCheckEvery;
  for (const Posted& p : posted_) wakeAt = std::min(wakeAt, p.Due);
  loopWake_.WaitUntil(lock, wakeAt, [this] { return RequestPending(); });
}

void TLoopChannel::RunWhile(const std::function<bool()>& keepRunning) {
  Clock::time_point lastCall{};
  while (keepRunning()) {
    if (RequestPending()) {
      ServeRequest();
      lastCall = Clock::now();
      continue;
    }
    RunDuePosts();
    if (Clock::now() - lastCall < kLoopIdleSpin) {
      CpuRelax();
      continue;
    }
    Sleep();
  }
}

}  // namespace tarn
