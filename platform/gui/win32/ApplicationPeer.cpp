#include "platform/gui/ApplicationPeer.h"

#include "platform/gui/win32/AppState.h"
#include "platform/gui/win32/Errors.h"
#include "platform/gui/win32/MessageWindow.h"

namespace tarn {
namespace {

class TWin32ApplicationPeer;
TWin32ApplicationPeer* current = nullptr;

// Quit posts a numbered request behind what is queued already, as a queued
// quit would; CancelQuit withdraws every request posted so far. The loop
// ends when a request that was not withdrawn reaches it.
class TWin32ApplicationPeer : public TApplicationPeer {
 public:
  explicit TWin32ApplicationPeer(std::function<void(const std::exception&)> handleError) {
    current = this;
    win32::SetErrorHandler(std::move(handleError));
    win32::SetMessageHandler(win32::kQuitRequest, [this](WPARAM request, LPARAM) {
      // A request met outside the loop (in ProcessEvents) is spent, as a
      // quit with no loop to end is.
      if (request > withdrawnUpTo_ && running_) quitting_ = true;
    });
  }
  ~TWin32ApplicationPeer() override {
    current = nullptr;
    win32::SetMessageHandler(win32::kQuitRequest, [](WPARAM, LPARAM) {});
  }

  void SetTitle(const std::string&) override {}

  int Exec() override {
    MSG message{};
    running_ = true;
    while (!quitting_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
    running_ = false;
    quitting_ = false;
    return 0;
  }

  void ProcessEvents() override {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // Someone else's WM_QUIT is for the loop that runs the program.
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      Dispatch(message);
    }
  }

  void Quit() override {
    ::PostMessageW(win32::MessageWindow(), win32::kQuitRequest, ++lastRequest_, 0);
  }
  void CancelQuit() override { withdrawnUpTo_ = lastRequest_; }

 private:
  static void Dispatch(const MSG& message) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  WPARAM lastRequest_ = 0;
  WPARAM withdrawnUpTo_ = 0;
  bool running_ = false;
  bool quitting_ = false;
};

}  // namespace

void win32::LastWindowClosed() {
  if (current != nullptr) current->Quit();
}

std::unique_ptr<TApplicationPeer> MakeApplicationPeer(
    int&, char**, std::function<void(const std::exception&)> handleError) {
  return std::make_unique<TWin32ApplicationPeer>(std::move(handleError));
}

}  // namespace tarn
