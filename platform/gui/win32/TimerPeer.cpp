#include "platform/gui/TimerPeer.h"

#include <map>
#include <utility>

#include "platform/gui/win32/MessageWindow.h"

namespace tarn {
namespace {

// Each timer is a system timer of the message window, found by its id.
class TWin32Timer : public TTimerPeer {
 public:
  explicit TWin32Timer(std::function<void()> fire) : fire_(std::move(fire)), id_(++lastId_) {
    static const bool dispatching = (win32::SetMessageHandler(WM_TIMER, Tick), true);
    (void)dispatching;
    Timers()[id_] = this;
  }
  ~TWin32Timer() override {
    Stop();
    Timers().erase(id_);
  }

  // A running timer starts its count again, with the new interval.
  void SetInterval(int milliseconds) override {
    interval_ = milliseconds;
    if (active_) Start();
  }
  void Start() override {
    active_ = ::SetTimer(win32::MessageWindow(), id_, static_cast<UINT>(interval_), nullptr) != 0;
  }
  void Stop() override {
    if (std::exchange(active_, false)) ::KillTimer(win32::MessageWindow(), id_);
  }
  bool Active() const override { return active_; }

 private:
  static std::map<UINT_PTR, TWin32Timer*>& Timers() {
    static std::map<UINT_PTR, TWin32Timer*> timers;
    return timers;
  }
  // A tick already queued when its timer stopped or went is dropped.
  static void Tick(WPARAM id, LPARAM) {
    const auto found = Timers().find(id);
    if (found != Timers().end() && found->second->active_) found->second->fire_();
  }

  inline static UINT_PTR lastId_ = 0;
  std::function<void()> fire_;
  UINT_PTR id_;
  int interval_ = 0;
  bool active_ = false;
};

}  // namespace

std::unique_ptr<TTimerPeer> MakeTimerPeer(std::function<void()> fire) {
  return std::make_unique<TWin32Timer>(std::move(fire));
}

}  // namespace tarn
