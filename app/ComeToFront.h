#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tarn {

class TFrontRequests;

// While it lives, a second launcher started in this game folder reaches the
// window: each of its "come to the front" requests runs bringToFront on the
// window thread. Needs the application object.
class TComeToFront {
 public:
  TComeToFront(std::unique_ptr<TFrontRequests> requests, std::function<void()> bringToFront);
  ~TComeToFront();
  TComeToFront(const TComeToFront&) = delete;
  TComeToFront& operator=(const TComeToFront&) = delete;

 private:
  void Serve();

  std::unique_ptr<TFrontRequests> requests_;
  std::function<void()> bringToFront_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tarn
