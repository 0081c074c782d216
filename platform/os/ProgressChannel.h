#pragma once

#include <functional>
#include <type_traits>

namespace tarn {

// How the worker reaches the window thread, whatever toolkit runs it.
class TProgressChannel {
 public:
  virtual ~TProgressChannel() = default;

  // Runs call on the window thread and returns once it has run there; an
  // error it raises is raised again here. Never call it from the window thread.
  virtual void Synchronize(void (*call)(void*), void* context) = 0;
  template <class F>
  void Synchronize(F&& fn) {
    Synchronize(&Invoke<std::remove_reference_t<F>>,
                const_cast<void*>(static_cast<const void*>(&fn)));
  }

  // Runs fn on the window thread within about a frame, without waiting for
  // it. fn must not refer to anything that may be gone by then.
  virtual void Post(std::function<void()> fn) = 0;

 private:
  template <class F>
  static void Invoke(void* fn) {
    (*static_cast<F*>(fn))();
  }
};

}  // namespace tarn
