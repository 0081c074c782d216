/*
 * Wraps a QTimer as a repeating timer that runs a callback from the event loop at each timeout
 * until it is stopped.
 */
#include "platform/gui/TimerPeer.h"

#include <QTimer>

namespace tarn {
namespace {

class TQtTimer : public TTimerPeer {
 public:
  explicit TQtTimer(std::function<void()> fire) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
  }
  // On a running timer this starts the wait afresh with the new interval.
  void SetInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<TTimerPeer> MakeTimerPeer(std::function<void()> fire) {
  return std::make_unique<TQtTimer>(std::move(fire));
}

}  // namespace tarn
