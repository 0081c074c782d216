#pragma once

#include <functional>
#include <memory>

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
  // How the toolkit's event loop hears the requests: ComeToFront-qt.cpp or
  // ComeToFront-win32.cpp.
  class Listener;
  void BringToFront();

  std::unique_ptr<TFrontRequests> requests_;
  std::function<void()> bringToFront_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace tarn
