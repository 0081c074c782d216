#pragma once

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

  static void StartFreeOnTerminate(std::unique_ptr<TThread> thread);

 protected:
  virtual void Execute() = 0;
};

}  // namespace tarn
