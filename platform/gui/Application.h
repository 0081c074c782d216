#pragma once

#include <exception>
#include <memory>
#include <string>

#include "platform/gui/ApplicationPeer.h"

namespace tarn {

class TForm;

// The application object: title, main window, message loop and termination,
// and the default handler that shows an error escaping an event handler in a
// message box captioned with the title, after which the program goes on.
class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);

  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }

  // Runs the message loop until Terminate (or the main window closes).
  int Run();
  // Handles the messages queued now, then returns.
  void ProcessMessages() { peer_->ProcessEvents(); }
  // Asks the message loop to end; also works before the loop has started.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Withdraws a Terminate that the message loop has not acted on yet.
  void CancelTermination();

  void HandleException(const std::exception& error);

 private:
  std::string title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::unique_ptr<TApplicationPeer> peer_;
};

// The one application object while it exists, else nullptr.
TApplication* Application();

}  // namespace tarn
