#pragma once

// Runs a call on the window thread while the calling worker waits for it: the
// synchronous hand-over of the progress channel. A download makes one per
// 1024 bytes, so both sides avoid thread wake-ups while hand-overs come thick
// and fast: the worker spins briefly before it sleeps, and the window thread,
// once woken, keeps serving for a bounded slice before it returns to its event
// loop. Nothing spins unless a hand-over is under way.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>

namespace tarn {

class THandover {
 public:
  // Must be created on the window thread, which must run a Qt event loop, and
  // must outlive every worker that uses it.
  THandover();
  ~THandover();
  THandover(const THandover&) = delete;
  THandover& operator=(const THandover&) = delete;

  // Runs fn on the window thread and returns once it has run there. Never call
  // it from the window thread itself.
  template <class F>
  void Synchronize(F&& fn) {
    Synchronize(&Invoke<std::remove_reference_t<F>>,
                const_cast<void*>(static_cast<const void*>(&fn)));
  }
  void Synchronize(void (*call)(void*), void* context);

 private:
  class Pump;
  template <class F>
  static void Invoke(void* fn) {
    (*static_cast<F*>(fn))();
  }
  void Serve();
  void Wake();

  std::unique_ptr<Pump> pump_;
  std::mutex callers_;  // one worker's hand-over at a time

  // Request slot: written by the worker before it publishes requested_.
  void (*call_)(void*) = nullptr;
  void* context_ = nullptr;
  std::exception_ptr error_;

  std::atomic<std::uint32_t> requested_{0};  // sequence number of the last request
  std::atomic<std::uint32_t> completed_{0};  // sequence number of the last completion
  std::atomic<bool> serving_{false};         // the window thread is in its serving slice
  std::atomic<bool> sleeping_{false};        // the worker waits on completed_
  bool inCall_ = false;                      // window thread: a call is running
};

}  // namespace tarn
