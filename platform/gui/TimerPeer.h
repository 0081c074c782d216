#pragma once

#include <functional>
#include <memory>

namespace tarn {

// The platform's timer on the window thread's event loop.
class TTimerPeer {
 public:
  virtual ~TTimerPeer() = default;
  virtual void SetInterval(int milliseconds) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

// Defined by each platform; fire runs on each tick.
std::unique_ptr<TTimerPeer> MakeTimerPeer(std::function<void()> fire);

}  // namespace tarn
