#pragma once

#include <functional>
#include <memory>

namespace tarn {

// A thread object created without running. Once started it owns itself and is
// destroyed on its own thread when Execute returns (nobody waits for it).
class TThread {
 public:
  TThread() = default;
  virtual ~TThread() = default;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // released runs on the thread once the object is wholly destroyed.
  static void StartFreeOnTerminate(std::unique_ptr<TThread> thread,
                                   std::function<void()> released = {});

  // Waits for every thread whose object is destroyed to be wholly gone, the
  // thread-exit cleanups of the libraries it used included: those must not
  // meet the libraries' own cleanups when the program exits.
  static void JoinReleased();

 protected:
  virtual void Execute() = 0;
};

}  // namespace tarn
