#pragma once

#include <functional>
#include <memory>

namespace tarn {

// A thread object created without running. Once started it owns itself and is
// destroyed on its own thread when Execute returns (nobody joins it).
class TThread {
 public:
  TThread() = default;
  virtual ~TThread() = default;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // released runs on the thread once the object is wholly destroyed.
  static void StartFreeOnTerminate(std::unique_ptr<TThread> thread,
                                   std::function<void()> released = {});

 protected:
  virtual void Execute() = 0;
};

}  // namespace tarn
