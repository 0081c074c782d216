#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace tarn {

// The platform's application: its event loop on the window thread.
class TApplicationPeer {
 public:
  virtual ~TApplicationPeer() = default;
  virtual void SetTitle(const std::string& title) = 0;
  // Runs the event loop until Quit.
  virtual int Exec() = 0;
  // Handles what is queued now, then returns.
  virtual void ProcessEvents() = 0;
  // Ends the event loop once it gets to it; also works before it runs.
  virtual void Quit() = 0;
  // Withdraws a Quit the loop has not acted on yet.
  virtual void CancelQuit() = 0;
};

// Defined by each platform; made before any window. An error escaping an
// event handler goes to handleError, after which the program goes on.
std::unique_ptr<TApplicationPeer> MakeApplicationPeer(
    int& argc, char** argv, std::function<void(const std::exception&)> handleError);

}  // namespace tarn
