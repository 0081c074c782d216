/*
 * Connects the request socket to the Qt event loop: when it becomes readable, the waiting requests
 * are taken, and one or more of them raise the window once.
 */
#include <QSocketNotifier>

#include "app/ComeToFront.h"
#include "platform/os/FrontRequest.h"

namespace tarn {

// The requests' socket, watched by the Qt event loop.
class TComeToFront::Listener {
 public:
  explicit Listener(TComeToFront& owner)
      : notifier_(owner.requests_->Descriptor(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [&owner] {
      if (owner.requests_->Take() > 0) owner.BringToFront();
    });
  }

 private:
  QSocketNotifier notifier_;
};

// The listener is built last because it reads requests_, and as the last member it is destroyed
// first, before the socket it watches.
TComeToFront::TComeToFront(std::unique_ptr<TFrontRequests> requests,
                           std::function<void()> bringToFront)
    : requests_(std::move(requests)),
      bringToFront_(std::move(bringToFront)),
      listener_(std::make_unique<Listener>(*this)) {}

TComeToFront::~TComeToFront() = default;

}  // namespace tarn
