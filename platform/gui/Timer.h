#pragma once

#include <functional>
#include <memory>

#include "platform/gui/TimerPeer.h"

namespace tarn {

// Raises OnTimer on the window thread every Interval milliseconds while it
// is active; an unset OnTimer is skipped.
class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  // Starting an active timer starts its interval anew.
  void Start() { peer_->Start(); }
  void Stop() { peer_->Stop(); }
  bool Active() const { return peer_->Active(); }

  std::function<void()> OnTimer;

 private:
  int interval_ = 1000;
  std::unique_ptr<TTimerPeer> peer_;
};

}  // namespace tarn
