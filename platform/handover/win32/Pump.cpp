#include <mutex>
#include <utility>
#include <vector>

#include "platform/gui/Timer.h"
#include "platform/gui/win32/MessageWindow.h"
#include "platform/handover/Handover.h"

namespace tarn {
namespace {

// A frame: how long posted work waits, gathering what comes after it.
constexpr int kFrameMilliseconds = 16;

}  // namespace

// Wake-ups and posts are messages to the window thread's message window,
// which modal loops dispatch too. Posted work gathers for a frame and then
// runs in the order it came, all in one timer tick.
class THandover::Pump {
 public:
  explicit Pump(THandover& owner) : window_(win32::MessageWindow()) {
    win32::SetMessageHandler(win32::kHandoverWake, [&owner](WPARAM, LPARAM) { owner.Serve(); });
    win32::SetMessageHandler(win32::kHandoverPost, [this](WPARAM, LPARAM) {
      if (!frame_.Active()) frame_.Start();
    });
    frame_.SetInterval(kFrameMilliseconds);
    frame_.OnTimer = [this] { RunPosted(); };
  }
  ~Pump() {
    win32::SetMessageHandler(win32::kHandoverWake, [](WPARAM, LPARAM) {});
    win32::SetMessageHandler(win32::kHandoverPost, [](WPARAM, LPARAM) {});
  }
  Pump(const Pump&) = delete;
  Pump& operator=(const Pump&) = delete;

  void Wake() const { ::PostMessageW(window_, win32::kHandoverWake, 0, 0); }

  void Post(std::function<void()> fn) {
    {
      const std::lock_guard lock(mutex_);
      posted_.push_back(std::move(fn));
    }
    ::PostMessageW(window_, win32::kHandoverPost, 0, 0);
  }

 private:
  void RunPosted() {
    frame_.Stop();
    std::vector<std::function<void()>> due;
    {
      const std::lock_guard lock(mutex_);
      due.swap(posted_);
    }
    for (auto& fn : due) fn();
  }

  HWND window_;
  TTimer frame_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

THandover::THandover() : pump_(std::make_unique<Pump>(*this)) {}

THandover::~THandover() = default;

void THandover::Wake() { pump_->Wake(); }

void THandover::Post(std::function<void()> fn) { pump_->Post(std::move(fn)); }

}  // namespace tarn
