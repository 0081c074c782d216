/*
 * Wraps a platform timer whose tick looks up OnTimer when it fires, so a handler set after
 * construction is still called.
 */
#include "platform/gui/Timer.h"

namespace tarn {

TTimer::TTimer()
    : peer_(MakeTimerPeer([this] {
        if (OnTimer) OnTimer();
      })) {
  peer_->SetInterval(interval_);
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  peer_->SetInterval(milliseconds);
}

}  // namespace tarn
