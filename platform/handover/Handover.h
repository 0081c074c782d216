#pragma once

// The progress channel on the window's event loop. Synchronize runs a call on the
// window thread while the calling worker waits for it. A download makes one per
// 1024 bytes, so both sides avoid thread wake-ups while hand-overs come thick
// and fast: the worker spins briefly before it sleeps, and the window thread,
// once woken, keeps serving for a bounded slice before it returns to its event
// loop. Nothing spins unless a hand-over is under way.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>

#include "platform/os/Mutex.h"
#include "platform/os/ProgressChannel.h"

namespace tarn {

class THandover : public TProgressChannel {
 public:
  // Must be created on the window thread, which must run the toolkit's event
  // loop, and must outlive every worker that uses it.
  THandover();
  ~THandover() override;
  THandover(const THandover&) = delete;
  THandover& operator=(const THandover&) = delete;

  using TProgressChannel::Synchronize;
  void Synchronize(void (*call)(void*), void* context) override;
  // Runs fn one frame later, so that many posts cost the window one call.
  void Post(std::function<void()> fn) override;

 private:
  // Wakes the window thread through its toolkit's event loop: Pump-qt.cpp or
  // Pump-win32.cpp.
  class Pump;
  void Serve();
  void Wake();

  std::unique_ptr<Pump> pump_;
  TMutex callers_;  // one worker's hand-over at a time

  // Request slot: written by the worker before it publishes requested_.
  void (*call_)(void*) = nullptr;
  void* context_ = nullptr;
  std::exception_ptr error_;

  std::atomic<std::uint32_t> requested_{0};  // sequence number of the last request
  std::atomic<std::uint32_t> completed_{0};  // sequence number of the last completion
  std::atomic<bool> serving_{false};         // the window thread is in its serving slice
  std::atomic<bool> sleeping_{false};        // the worker waits on workerWake_
  TMutex sleep_;                             // pairs the worker's check with its wake-up
  TConditionVariable workerWake_;
  bool inCall_ = false;  // window thread: a call is running
};

}  // namespace tarn
