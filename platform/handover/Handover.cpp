#include "platform/handover/Handover.h"

#include <chrono>
#include <thread>
#include <utility>

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// How long the worker spins for an answer before it sleeps.
constexpr auto kWorkerSpin = std::chrono::microseconds(50);
// How long the window thread waits for the next hand-over once it served one.
constexpr auto kWindowIdleSpin = std::chrono::microseconds(50);
// The longest the window thread serves before it returns to its event loop.
constexpr auto kWindowSlice = std::chrono::milliseconds(4);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

void THandover::Synchronize(void (*call)(void*), void* context) {
  std::lock_guard lock(callers_);
  call_ = call;
  context_ = context;
  error_ = nullptr;
  const std::uint32_t sequence = requested_.load(std::memory_order_relaxed) + 1;
  requested_.store(sequence);
  if (!serving_.load()) Wake();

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
    std::unique_lock asleep(sleep_);
    workerWake_.Wait(asleep, [&] { return completed_.load() == sequence; });
    sleeping_.store(false, std::memory_order_relaxed);
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void THandover::Serve() {
  // A call that opens a nested event loop (a modal box) must not be run twice.
  if (inCall_) return;
  serving_.store(true);
  const auto sliceStart = Clock::now();
  auto lastCall = sliceStart;
  for (;;) {
    const std::uint32_t request = requested_.load();
    if (request != completed_.load(std::memory_order_relaxed)) {
      inCall_ = true;
      try {
        call_(context_);
      } catch (...) {
        error_ = std::current_exception();
      }
      inCall_ = false;
      completed_.store(request);
      if (sleeping_.load()) {
        // Taken and let go so the worker is either before its check, and sees
        // the completion, or inside its wait, and gets the notification.
        { const std::lock_guard lock(sleep_); }
        workerWake_.NotifyOne();
      }
      lastCall = Clock::now();
      if (lastCall - sliceStart > kWindowSlice) break;
      continue;
    }
    const auto now = Clock::now();
    if (now - lastCall > kWindowIdleSpin || now - sliceStart > kWindowSlice) break;
    CpuRelax();
  }
  serving_.store(false);
  // A request that came in while the slice was ending gets a wake-up of its
  // own, after the event loop has had its turn.
  if (requested_.load() != completed_.load(std::memory_order_relaxed)) Wake();
}

}  // namespace tarn
