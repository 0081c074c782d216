#include "app/ComeToFront.h"

#include <QSocketNotifier>

#include "platform/os/FrontRequest.h"
#include "support/RunLog.h"

namespace tarn {

TComeToFront::TComeToFront(std::unique_ptr<TFrontRequests> requests,
                           std::function<void()> bringToFront)
    : requests_(std::move(requests)),
      bringToFront_(std::move(bringToFront)),
      notifier_(std::make_unique<QSocketNotifier>(requests_->Descriptor(), QSocketNotifier::Read)) {
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Serve(); });
}

TComeToFront::~TComeToFront() = default;

void TComeToFront::Serve() {
  if (requests_->Take() == 0) return;
  LogLine("a second launcher in this game folder brought the window to the front");
  bringToFront_();
}

}  // namespace tarn
