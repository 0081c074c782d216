#include "app/ComeToFront.h"
#include "platform/gui/win32/MessageWindow.h"
#include "platform/os/FrontRequest.h"
#include "platform/os/FrontRequestWindow-win32.h"

namespace tarn {

// The window thread's message window, titled with the request path, is what
// a second launcher finds and sends its request to (FrontRequest-win32.cpp).
class TComeToFront::Listener {
 public:
  explicit Listener(TComeToFront& owner) : message_(win32::FrontRequestMessage()) {
    win32::SetMessageHandler(message_, [&owner](WPARAM, LPARAM) { owner.BringToFront(); });
    ::SetWindowTextW(win32::MessageWindow(),
                     win32::FrontRequestTitle(owner.requests_->Path()).c_str());
  }
  ~Listener() {
    ::SetWindowTextW(win32::MessageWindow(), L"");
    win32::SetMessageHandler(message_, [](WPARAM, LPARAM) {});
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  UINT message_;
};

TComeToFront::TComeToFront(std::unique_ptr<TFrontRequests> requests,
                           std::function<void()> bringToFront)
    : requests_(std::move(requests)),
      bringToFront_(std::move(bringToFront)),
      listener_(std::make_unique<Listener>(*this)) {}

TComeToFront::~TComeToFront() = default;

}  // namespace tarn
